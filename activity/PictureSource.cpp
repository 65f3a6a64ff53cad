/*
 * Reads one video stream of a file and hands out its decoded pictures with their times. Opening
 * picks the stream, sets the decoder up for speed and stores it only once it has opened, so a
 * missing decoder makes seeking and reading fail cleanly. Reading alternates between taking
 * pictures from the decoder and feeding it packets, then drains it when no packet can be read.
 * Seeking resets the state that this loop keeps between calls.
 */
#include "PictureSource.h"

#include "FfmpegError.h"
#include "MediaTime.h"

#include <cmath>

namespace {

// FFmpeg polls this during blocking input; a nonzero result aborts the operation. The flag must
// therefore outlive the open input.
int interrupted(void* cancel) {
    return static_cast<const std::atomic<bool>*>(cancel)->load(std::memory_order_relaxed) ? 1 : 0;
}

} // namespace

std::string PictureSource::open(const std::string& path, const std::atomic<bool>* cancel,
                                const Options& options) {
    AVIOInterruptCB interrupt{nullptr, nullptr};
    if (cancel)
        interrupt = {interrupted, const_cast<std::atomic<bool>*>(cancel)};
    if (std::string failure = input_.open(path, interrupt); !failure.empty())
        return failure;
    const int video = input_.bestStream(AVMEDIA_TYPE_VIDEO);
    if (video < 0)
        return "no picture";
    AVFormatContext* context = input_.context();
    // The demuxer can then drop the other streams' packets itself.
    for (unsigned i = 0; i < context->nb_streams; ++i)
        if (static_cast<int>(i) != video)
            context->streams[i]->discard = AVDISCARD_ALL;
    const AVCodecParameters* parameters = context->streams[video]->codecpar;
    const AVCodec* decoder = avcodec_find_decoder(parameters->codec_id);
    if (!decoder)
        return std::string("no decoder for ") + avcodec_get_name(parameters->codec_id);
    // Set before the decoder opens: a reduced resolution cannot be chosen after.
    ffmpeg::CodecPtr codec(avcodec_alloc_context3(decoder));
    if (!codec)
        return "out of memory";
    if (int rc = avcodec_parameters_to_context(codec.get(), parameters); rc < 0)
        return ffmpeg::errorText(rc);
    codec->thread_count = 1;
    codec->pkt_timebase = context->streams[video]->time_base;
    codec->flags2 |= AV_CODEC_FLAG2_FAST;
    if (!options.loop_filter)
        codec->skip_loop_filter = AVDISCARD_ALL;
    if (options.skip_unreferenced)
        codec->skip_frame = AVDISCARD_NONREF;
    // Each step halves the width, as far as the decoder supports. With a minimum of 88, a picture
    // 320 wide takes one step to 160; a second would give 80.
    int lowres = 0;
    while (options.min_width_px > 0 && lowres < decoder->max_lowres &&
           (parameters->width >> (lowres + 1)) >= options.min_width_px)
        ++lowres;
    codec->lowres = lowres;
    if (int rc = avcodec_open2(codec.get(), decoder, nullptr); rc < 0)
        return std::string("cannot open the ") + decoder->name +
               " decoder: " + ffmpeg::errorText(rc);
    stream_.index = video;
    stream_.time_base = context->streams[video]->time_base;
    stream_.codec = std::move(codec);
    packet_ = ffmpeg::makePacket();
    frame_ = ffmpeg::makeFrame();
    if (!packet_ || !frame_)
        return "out of memory";
    start_s_ = input_.start_s();
    return {};
}

double PictureSource::duration_s() const {
    return input_.context() ? ffmpeg::headerDurationOf_s(*input_.context()).value_or(0.0) : 0.0;
}

double PictureSource::frameDuration_s() const {
    if (!input_.context() || stream_.index < 0)
        return 0.0;
    // 25/1 gives 0.04 s; an unset rate gives 0.
    const AVRational rate = input_.context()->streams[stream_.index]->avg_frame_rate;
    return rate.num > 0 && rate.den > 0 ? av_q2d(av_inv_q(rate)) : 0.0;
}

void PictureSource::setKeyFramesOnly(bool only) {
    key_frames_only_ = only;
    // Set here as well as in the packet check, and only if the decoder exists, so call this after
    // open.
    if (stream_.codec)
        stream_.codec->skip_frame = only ? AVDISCARD_NONKEY : AVDISCARD_DEFAULT;
}

bool PictureSource::seek(double t_s) {
    if (!stream_.codec)
        return false;
    // Callers count from the file's start, the container from its own origin: 10 s with a start of
    // 1.5 s and a time base of 1/90000 is about tick 1035000.
    const auto ts = static_cast<std::int64_t>(
        std::floor((std::max(0.0, t_s) + start_s_) / av_q2d(stream_.time_base)));
    // The second try accepts a position that is not a key frame; waiting for a key below keeps the
    // pictures before one from being decoded.
    if (av_seek_frame(input_.context(), stream_.index, ts, AVSEEK_FLAG_BACKWARD) < 0 &&
        av_seek_frame(input_.context(), stream_.index, ts, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY) <
            0)
        return false;
    // Drops pictures held from the old position and lets a drained decoder take packets again.
    avcodec_flush_buffers(stream_.codec.get());
    draining_ = false;
    awaiting_key_ = true;
    last_time_s_ = -1.0;
    return true;
}

// The returned frame belongs to this object and is overwritten by the next call, so a caller must
// finish with it first.
const AVFrame* PictureSource::next(double& time_s) {
    if (!stream_.codec)
        return nullptr;
    AVCodecContext* codec = stream_.codec.get();
    for (;;) {
        const int received = avcodec_receive_frame(codec, frame_.get());
        if (received >= 0) {
            const std::int64_t ts = ffmpeg::timestampOf(*frame_);
            // A picture without a time stamp follows the one before at the stream's rate.
            time_s = ts != AV_NOPTS_VALUE ? secondsOf(ts) : last_time_s_ + frameDuration_s();
            last_time_s_ = time_s;
            return frame_.get();
        }
        // Otherwise the decoder wants more input, or reported an error that the next packet may
        // get past.
        if (received == AVERROR_EOF || draining_)
            return nullptr;
        // The end of the file, a read error and an interruption all lead here. The null packet
        // makes the decoder release the pictures it still holds, which later rounds return.
        if (av_read_frame(input_.context(), packet_.get()) < 0) {
            draining_ = true;
            avcodec_send_packet(codec, nullptr);
            continue;
        }
        const bool key = packet_->flags & AV_PKT_FLAG_KEY;
        // Pictures before the first key frame after a seek have nothing to be decoded from. A
        // damaged packet loses its own picture only: what sending it says is not needed.
        if (packet_->stream_index == stream_.index &&
            (key || (!key_frames_only_ && !awaiting_key_))) {
            awaiting_key_ = false;
            avcodec_send_packet(codec, packet_.get());
        }
        // Done for skipped packets too, as each read hands over a new reference that would
        // otherwise leak.
        av_packet_unref(packet_.get());
    }
}

double PictureSource::secondsOf(std::int64_t ts) const {
    return ffmpeg::secondsOf(ts, stream_.time_base, start_s_);
}
