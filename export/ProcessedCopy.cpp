/*
 * Turns a range into a new MP4 in one pass: packets from RangeReader go to the decoder, its
 * pictures are converted to YUV 4:2:0, labelled if asked, encoded and handed to MuxerOutput. The
 * reader also delivers pictures outside the range because others are decoded from them; they are
 * dropped after decoding. Decoder and encoder both hold pictures back, so at the end they are
 * emptied in that order before the file is finished.
 */
#include "ProcessedCopy.h"

#include "BurnIn.h"
#include "FfmpegError.h"
#include "FfmpegPtr.h"
#include "MediaTime.h"
#include "MediaTimeText.h"
#include "MuxerOutput.h"
#include "PictureTally.h"
#include "RangeReader.h"

#include <algorithm>
#include <optional>

extern "C" {
#include <libavutil/opt.h>
}

namespace {

// Close to the source as a player shows it, at a speed that keeps a minute of several 1080p
// channels within a minute or two.
constexpr const char* kX264Preset = "veryfast";
constexpr const char* kX264Crf = "18";
constexpr int kMpeg4Quantiser = 2;
// MPEG-4 Part 2 takes no time base finer than this.
constexpr int kMpeg4MaxTimeBase = 65535;
constexpr double kKeyFrameInterval_s = 2.0;

struct Encoder {
    ffmpeg::CodecPtr codec;
    QString options;
};

// Prepares libx264, or FFmpeg's MPEG-4 encoder where it is missing, with size and colour
// description taken from the decoder. out.codec is set only once the encoder has opened, and
// out.options records the settings for the facts.
std::string OpenEncoder(const AVCodecContext& decoder, const AVStream& source, Encoder& out) {
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    const bool x264 = codec != nullptr;
    if (!codec)
        codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (!codec)
        return "no H.264 or MPEG-4 encoder";
    ffmpeg::CodecPtr enc(avcodec_alloc_context3(codec));
    if (!enc)
        return "out of memory";
    enc->width = decoder.width;
    enc->height = decoder.height;
    enc->pix_fmt = AV_PIX_FMT_YUV420P;
    enc->sample_aspect_ratio = decoder.sample_aspect_ratio;
    // Keeping the source's time base lets picture times pass through without rounding. A 1/90000
    // base is too fine for MPEG-4 Part 2, so there the times are rounded to milliseconds.
    enc->time_base = source.time_base;
    if (!x264 && enc->time_base.den > kMpeg4MaxTimeBase)
        enc->time_base = AVRational{1, 1000};
    const AVRational rate =
        source.avg_frame_rate.num > 0 ? source.avg_frame_rate : AVRational{25, 1};
    enc->framerate = rate;
    // 25 pictures a second give a key frame at least every 50 pictures, and 29.97 give 59 as the
    // fraction is cut. The lower bound of 1 matters for rates under one picture in two seconds,
    // which would come out as 0.
    enc->gop_size = std::max(1, static_cast<int>(kKeyFrameInterval_s * av_q2d(rate)));
    // MP4 keeps the codec's parameter sets in its header, so the encoder must supply them up front
    // rather than in the packets. This has to be set before avcodec_open2.
    enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER | AV_CODEC_FLAG_BITEXACT;
    enc->color_range = decoder.color_range;
    enc->colorspace = decoder.colorspace;
    enc->color_primaries = decoder.color_primaries;
    enc->color_trc = decoder.color_trc;
    if (x264) {
        av_opt_set(enc->priv_data, "preset", kX264Preset, 0);
        av_opt_set(enc->priv_data, "crf", kX264Crf, 0);
        out.options = QString("libx264 preset=%1 crf=%2 g=%3 pix_fmt=yuv420p, flags=+bitexact")
                          .arg(kX264Preset, kX264Crf)
                          .arg(enc->gop_size);
    } else {
        enc->flags |= AV_CODEC_FLAG_QSCALE;
        // The quantiser is given in FFmpeg's lambda units, 118 to a step, so 2 becomes 236; it
        // takes effect only with the QSCALE flag.
        enc->global_quality = FF_QP2LAMBDA * kMpeg4Quantiser;
        out.options = QString("mpeg4 qscale=%1 g=%2 pix_fmt=yuv420p, flags=+bitexact")
                          .arg(kMpeg4Quantiser)
                          .arg(enc->gop_size);
    }
    if (const int rc = avcodec_open2(enc.get(), codec, nullptr); rc < 0)
        return std::string("cannot open the ") + codec->name + " encoder: " + ffmpeg::errorText(rc);
    out.codec = std::move(enc);
    return {};
}

// Hands one frame (null: the end) to the encoder and what it gives to the muxer.
std::string Encode(AVCodecContext& encoder, const AVFrame* frame, MuxerOutput& output,
                   AVPacket& packet) {
    // Each call takes out all the packets the encoder has ready, so it has room for the next frame
    // when it is called again.
    int rc = avcodec_send_frame(&encoder, frame);
    if (rc < 0)
        return "cannot encode: " + ffmpeg::errorText(rc);
    const AVStream* stream = output.context()->streams[0];
    // A picture lasts one frame: without a duration, MP4's edit list would end at the last
    // picture's start and players would leave it out.
    const std::int64_t frame_ticks =
        std::max<std::int64_t>(1, av_rescale_q(1, av_inv_q(encoder.framerate), encoder.time_base));
    while ((rc = avcodec_receive_packet(&encoder, &packet)) >= 0) {
        if (packet.duration <= 0)
            packet.duration = frame_ticks;
        // The muxer may have changed the stream's time base in the header, so the packet's times
        // and duration are converted here. The write then empties the packet, ready for the next
        // round.
        av_packet_rescale_ts(&packet, encoder.time_base, stream->time_base);
        packet.stream_index = stream->index;
        if (std::string error = output.write(&packet); !error.empty())
            return error;
    }
    // EAGAIN means that the encoder wants another frame and EOF that it has been emptied; both are
    // a normal end to this loop.
    return rc == AVERROR(EAGAIN) || rc == AVERROR_EOF ? std::string()
                                                      : "cannot encode: " + ffmpeg::errorText(rc);
}

} // namespace

CopyOutcome ProcessedCopy::Write(const ExportChannel& channel, double in_s, double out_s,
                                 const StagingFolder& folder, const QString& stem, bool burn_in,
                                 const std::atomic<bool>& cancel, const Progress& progress) {
    CopyOutcome outcome;
    RangeReader reader;
    // False covers both a failure and a range without pictures; outcome already tells which, and
    // no file has been created.
    if (!reader.openFor(channel, in_s, out_s, cancel, outcome))
        return outcome;
    const int video = reader.videoStream();
    const AVStream& source = *reader.context()->streams[video];
    MediaInput::Stream decoder;
    // Decoder and encoder are opened before the output, so a codec that cannot be used leaves no
    // file behind.
    if ((outcome.error = reader.input().openDecoder(video, decoder)); !outcome.error.empty())
        return outcome;
    Encoder encoder;
    if ((outcome.error = OpenEncoder(*decoder.codec, source, encoder)); !outcome.error.empty())
        return outcome;

    CopyFacts& facts = outcome.facts;
    facts.processed = true;
    facts.file = stem + kExtension;
    facts.container = "mp4";
    facts.codecs = avcodec_get_name(encoder.codec->codec_id);
    facts.options = encoder.options + ", fflags=+bitexact";
    MuxerOutput output;
    const auto failed = [&](std::string error) { return outcome.fail(error, output.fileError()); };
    if (std::string error = output.open(folder, facts.file, "mp4"); !error.empty())
        return failed(error);
    AVStream* stream = avformat_new_stream(output.context(), nullptr);
    if (!stream || avcodec_parameters_from_context(stream->codecpar, encoder.codec.get()) < 0)
        return failed("out of memory");
    stream->time_base = encoder.codec->time_base;
    if (std::string error = output.writeHeader({}); !error.empty())
        return failed(error);

    AVCodecContext& enc = *encoder.codec;
    ffmpeg::FramePtr picture = ffmpeg::makeFrame();
    ffmpeg::FramePtr decoded = ffmpeg::makeFrame();
    ffmpeg::PacketPtr packet = ffmpeg::makePacket();
    ffmpeg::PacketPtr encoded = ffmpeg::makePacket();
    if (!picture || !decoded || !packet || !encoded)
        return failed("out of memory");
    // One picture buffer serves the whole copy, in the encoder's size and format; each decoded
    // picture is drawn over the last.
    picture->format = enc.pix_fmt;
    picture->width = enc.width;
    picture->height = enc.height;
    if (av_frame_get_buffer(picture.get(), 0) < 0)
        return failed("out of memory");
    ffmpeg::ScalerPtr scaler;
    std::optional<BurnIn> label;
    if (burn_in)
        label.emplace(enc.height);
    PictureTally tally(channel.first_picture_s, channel.frame_rate_hz);

    // Every picture the decoder gives from the range's first to its end, at its own time.
    const auto take = [&]() -> std::string {
        // The bounds are inclusive and in the source's time base. Lead-in and lead-out pictures
        // end here, having served their purpose in the decoder.
        const std::int64_t ts = ffmpeg::timestampOf(*decoded);
        if (ts == AV_NOPTS_VALUE || ts < reader.firstPts() || ts > reader.outPts())
            return {};
        // The cached context is reused while size and format stay the same, and freed and replaced
        // when the recording changes them midway. As FFmpeg may free the old one itself, the
        // pointer gives up ownership for the call and takes back what is returned.
        scaler.reset(sws_getCachedContext(scaler.release(), decoded->width, decoded->height,
                                          static_cast<AVPixelFormat>(decoded->format), enc.width,
                                          enc.height, enc.pix_fmt, SWS_BICUBIC, nullptr, nullptr,
                                          nullptr));
        // The encoder may still hold a reference to the previous picture's buffer. Drawing into it
        // then would alter a picture waiting to be encoded, so this gives the frame a buffer of
        // its own if the old one is shared.
        if (!scaler || av_frame_make_writable(picture.get()) < 0)
            return "cannot convert a picture";
        sws_scale(scaler.get(), decoded->data, decoded->linesize, 0, decoded->height, picture->data,
                  picture->linesize);
        // The label and the tally work from the same position and the same frameOf, so the number
        // burnt in agrees with the frame numbers in the facts.
        const double position_s = reader.positionOf(ts, video);
        if (label)
            label->apply(*picture,
                         QString("%1  %2  #%3")
                             .arg(channel.name, MediaTimeText::Clock(position_s + channel.start_s))
                             .arg(tally.frameOf(position_s)));
        tally.add(position_s, PictureTally::Role::Range);
        // The range's first picture gets time 0. With a source base of 1/90000 and an encoder base
        // of 1/1000, a picture 45000 ticks after it gets 500.
        picture->pts = av_rescale_q(ts - reader.firstPts(), source.time_base, enc.time_base);
        return Encode(enc, picture.get(), output, *encoded);
    };
    // Takes out every picture the decoder has ready, which may be none or several for one packet.
    const auto drain = [&]() -> std::string {
        int rc = 0;
        while ((rc = avcodec_receive_frame(decoder.codec.get(), decoded.get())) >= 0) {
            std::string error = take();
            av_frame_unref(decoded.get());
            if (!error.empty())
                return error;
        }
        return rc == AVERROR(EAGAIN) || rc == AVERROR_EOF
                   ? std::string()
                   : "cannot decode: " + ffmpeg::errorText(rc);
    };

    RangeReader::Kind kind = RangeReader::Kind::Range;
    while (reader.next(packet.get(), kind)) {
        if (kind == RangeReader::Kind::Sound) {
            // The reader's next overwrites the packet without releasing it, so a packet that is
            // skipped must be released here.
            av_packet_unref(packet.get());
            continue;
        }
        const int rc = avcodec_send_packet(decoder.codec.get(), packet.get());
        av_packet_unref(packet.get());
        // A damaged packet costs its picture, not the copy.
        if (rc < 0 && rc != AVERROR(EAGAIN) && rc != AVERROR_INVALIDDATA)
            return failed("cannot decode: " + ffmpeg::errorText(rc));
        if (std::string error = drain(); !error.empty())
            return failed(error);
        if (progress)
            progress(reader.progress());
    }
    if (!reader.error().empty())
        return failed(reader.error());
    // A null packet tells the decoder that no more will come, and it gives up the pictures it kept
    // for reordering. The encoder is ended in the same way only after that, since those pictures
    // still have to go through it.
    avcodec_send_packet(decoder.codec.get(), nullptr);
    if (std::string error = drain(); !error.empty())
        return failed(error);
    if (std::string error = Encode(enc, nullptr, output, *encoded); !error.empty())
        return failed(error);
    if (std::string error = output.finish(); !error.empty())
        return failed(error);
    tally.fillIn(facts);
    return outcome;
}
