#include "MediaProbe.h"

#include "DisplayTurn.h"
#include "FfmpegError.h"
#include "FfmpegPtr.h"
#include "MediaInput.h"
#include "MediaTime.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
}

namespace {

using Clock = std::chrono::steady_clock;

int InterruptWhenLate(void* opaque) {
    return Clock::now() >= *static_cast<const Clock::time_point*>(opaque) ? 1 : 0;
}

MediaProbe::Result Failure(std::string error) {
    MediaProbe::Result result;
    result.error = std::move(error);
    return result;
}

// How much of a file's end is read first to find its last packet; doubled while none is found
// there (a tail of a few large key frames), up to the probe's byte limit.
constexpr std::int64_t kFirstTailBytes = 256 * 1024;

// Where the file's sound and pictures end, in seconds from its start, as the packets in its tail
// tell: a recording cut short (a recorder that died) has no duration in its header, and reading
// it all could take minutes. The tail is found by byte position, as such a file has no index.
std::optional<double> DataEnd_s(AVFormatContext* input, std::int64_t max_tail_bytes) {
    const std::int64_t size = avio_size(input->pb);
    if (size <= 0)
        return std::nullopt;
    const double start_s = ffmpeg::startOf_s(*input);
    // A picture lasts until the next one, where its packet does not say how long.
    std::vector<double> frame_duration_s(input->nb_streams, 0.0);
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVRational rate = av_guess_frame_rate(input, input->streams[i], nullptr);
        if (input->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && rate.num > 0 &&
            rate.den > 0)
            frame_duration_s[i] = av_q2d(av_inv_q(rate));
    }
    auto packet = ffmpeg::makePacket();
    for (std::int64_t tail_bytes = kFirstTailBytes;; tail_bytes *= 2) {
        const std::int64_t from = std::max<std::int64_t>(0, size - tail_bytes);
        if (av_seek_frame(input, -1, from, AVSEEK_FLAG_BYTE) < 0)
            return std::nullopt;
        std::optional<double> end_s;
        int rc = 0;
        while ((rc = av_read_frame(input, packet.get())) >= 0) {
            AVStream* stream = input->streams[packet->stream_index];
            const AVMediaType type = stream->codecpar->codec_type;
            const std::int64_t ts = ffmpeg::timestampOf(*packet);
            if ((type == AVMEDIA_TYPE_VIDEO || type == AVMEDIA_TYPE_AUDIO) &&
                ts != AV_NOPTS_VALUE) {
                double packet_end_s =
                    ffmpeg::secondsOf(ffmpeg::endTimestampOf(*packet), stream->time_base, start_s);
                if (packet->duration <= 0)
                    packet_end_s +=
                        frame_duration_s[static_cast<std::size_t>(packet->stream_index)];
                end_s = std::max(end_s.value_or(0.0), packet_end_s);
            }
            av_packet_unref(packet.get());
        }
        if (rc == AVERROR_EXIT) // the deadline has passed
            return std::nullopt;
        if (end_s || from == 0 || tail_bytes >= max_tail_bytes)
            return end_s;
    }
}

// How many of the first pictures' packets tell the frame rate and where the first one is shown.
constexpr int kSampledPictures = 64;

struct PictureTimes {
    std::optional<double> first_s; // in seconds of the file's clock
    double rate_hz = 0.0;
};

// The rate the spacing of the time stamps shows, of pictures in presentation order: the mean of
// the gaps near their median, so that dropped pictures do not count and gaps rounded to the time
// base (a millisecond in ASF and Matroska) average out. Where the rate the file declares fits
// those gaps within what rounding explains, it is taken as it is (30, not 29.9985).
double RateOf(std::vector<std::int64_t> stamps, AVRational time_base, AVRational declared) {
    std::sort(stamps.begin(), stamps.end());
    std::vector<std::int64_t> gaps;
    for (std::size_t i = 1; i < stamps.size(); ++i)
        if (stamps[i] > stamps[i - 1])
            gaps.push_back(stamps[i] - stamps[i - 1]);
    const bool declared_valid = declared.num > 0 && declared.den > 0;
    if (gaps.empty())
        return declared_valid ? av_q2d(declared) : 0.0;
    std::vector<std::int64_t> sorted = gaps;
    std::nth_element(sorted.begin(),
                     sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2), sorted.end());
    const double median = static_cast<double>(sorted[sorted.size() / 2]);
    double sum = 0.0;
    int count = 0;
    for (const std::int64_t gap : gaps)
        if (gap >= 0.9 * median && gap <= 1.1 * median) {
            sum += static_cast<double>(gap);
            ++count;
        }
    const double tick_s = av_q2d(time_base);
    const double gap_s = sum / count * tick_s;
    if (declared_valid &&
        std::fabs(1.0 / av_q2d(declared) - gap_s) <= tick_s / count + 1e-4 * gap_s)
        return av_q2d(declared);
    return 1.0 / gap_s;
}

// Reads the first packets of the file, which FFmpeg holds already from reading its stream
// information. Pictures before the first key frame cannot be decoded, and those an edit list
// hides are decoded but never shown; with B-frames the first packet is not the first picture.
PictureTimes SamplePictures(AVFormatContext* input, AVStream* video, std::int64_t max_bytes) {
    std::vector<std::int64_t> keyed_stamps;
    std::vector<std::int64_t> stamps;
    bool keyed = false;
    int pictures = 0;
    std::int64_t bytes = 0;
    auto packet = ffmpeg::makePacket();
    while (pictures < kSampledPictures && bytes < max_bytes &&
           av_read_frame(input, packet.get()) >= 0) {
        bytes += packet->size;
        const std::int64_t ts = ffmpeg::timestampOf(*packet);
        if (packet->stream_index == video->index) {
            ++pictures;
            keyed = keyed || (packet->flags & AV_PKT_FLAG_KEY);
            if (ts != AV_NOPTS_VALUE && !(packet->flags & AV_PKT_FLAG_DISCARD)) {
                stamps.push_back(ts);
                if (keyed)
                    keyed_stamps.push_back(ts);
            }
        }
        av_packet_unref(packet.get());
    }
    if (!keyed_stamps.empty())
        stamps = std::move(keyed_stamps);
    PictureTimes times;
    if (!stamps.empty())
        times.first_s = static_cast<double>(*std::min_element(stamps.begin(), stamps.end())) *
                        av_q2d(video->time_base);
    times.rate_hz =
        RateOf(std::move(stamps), video->time_base, av_guess_frame_rate(input, video, nullptr));
    return times;
}

} // namespace

MediaProbe::Result MediaProbe::Probe(const std::string& path) const {
    if (std::string refusal = MediaInput::refusal(path); !refusal.empty())
        return Failure(std::move(refusal));

    const Clock::time_point deadline = Clock::now() + limits_.deadline_ms;
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw)
        return Failure("out of memory");
    raw->interrupt_callback.callback = &InterruptWhenLate;
    raw->interrupt_callback.opaque = const_cast<Clock::time_point*>(&deadline);

    AVDictionary* options_raw = nullptr;
    av_dict_set(&options_raw, "protocol_whitelist", "file", 0);
    av_dict_set(&options_raw, "format_whitelist", MediaInput::kFormats, 0);
    av_dict_set_int(&options_raw, "probesize", limits_.probe_size_bytes, 0);
    av_dict_set_int(&options_raw, "formatprobesize", limits_.probe_size_bytes, 0);
    av_dict_set_int(&options_raw, "analyzeduration", limits_.analyze_duration_us, 0);
    ffmpeg::DictionaryPtr options(options_raw);

    const std::string url = MediaInput::fileUrl(path);
    AVDictionary* pass = options.release();
    int code = avformat_open_input(&raw, url.c_str(), nullptr, &pass);
    options.reset(pass);
    if (code < 0) // avformat_open_input frees the context on failure
        return Failure(code == AVERROR_EXIT ? "timed out"
                                            : "not readable as media: " + ffmpeg::errorText(code));
    ffmpeg::InputPtr input(raw);

    code = avformat_find_stream_info(input.get(), nullptr);
    if (Clock::now() >= deadline || code == AVERROR_EXIT)
        return Failure("timed out");
    if (code < 0)
        return Failure("stream information unreadable: " + ffmpeg::errorText(code));

    // The stream the player plays, where a file holds several (a phone's motion photo).
    AVStream* video = nullptr;
    if (const int best = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        best >= 0 && !(input->streams[best]->disposition & AV_DISPOSITION_ATTACHED_PIC))
        video = input->streams[best];
    for (unsigned i = 0; i < input->nb_streams && !video; ++i) {
        AVStream* stream = input->streams[i];
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
            !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
            video = stream;
    }
    if (!video)
        return Failure("no video stream");

    Result result;
    result.width_px = video->codecpar->width;
    result.height_px = video->codecpar->height;
    result.rotation_deg = ffmpeg::uprightTurnOf(*video);
    const PictureTimes pictures = SamplePictures(input.get(), video, limits_.probe_size_bytes);
    if (Clock::now() >= deadline)
        return Failure("timed out");
    result.frame_rate_hz = pictures.rate_hz;
    std::optional<double> first_s = pictures.first_s;
    if (!first_s && video->start_time != AV_NOPTS_VALUE)
        first_s = static_cast<double>(video->start_time) * av_q2d(video->time_base);
    if (first_s)
        result.first_picture_s = std::max(0.0, *first_s - ffmpeg::startOf_s(*input));
    if (result.width_px <= 0 || result.height_px <= 0 || result.width_px > limits_.max_side_px ||
        result.height_px > limits_.max_side_px ||
        av_image_check_size(static_cast<unsigned>(result.width_px),
                            static_cast<unsigned>(result.height_px), 0, nullptr) < 0)
        return Failure("unusable frame size " + std::to_string(result.width_px) + " x " +
                       std::to_string(result.height_px));

    if (const std::optional<double> header_s = ffmpeg::headerDurationOf_s(*input)) {
        result.duration_s = *header_s;
    } else {
        const std::optional<double> end_s = DataEnd_s(input.get(), limits_.probe_size_bytes);
        if (Clock::now() >= deadline)
            return Failure("timed out");
        if (end_s && *end_s > 0.0) {
            result.duration_s = *end_s;
            result.duration_from_data = true;
        } else if (input->duration != AV_NOPTS_VALUE && input->duration > 0) {
            // Nothing found in the tail: FFmpeg's guess from the bit rate is better than none.
            result.duration_s = static_cast<double>(input->duration) / AV_TIME_BASE;
        } else {
            return Failure("no duration");
        }
    }
    if (!std::isfinite(result.duration_s) || result.duration_s > limits_.max_duration_s)
        return Failure("unusable duration");

    result.ok = true;
    return result;
}
