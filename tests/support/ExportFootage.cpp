/*
 * Makes test footage by transcoding, and reads footage back. writeFootage has writeWmv produce a
 * temporary recording, EachPicture decodes it and hands each picture to a callback, and Encoder
 * compresses it and muxes it into the wanted container. readPictures runs a file through the same
 * EachPicture to collect times, numbers and corner brightness. Errors travel as strings, empty
 * meaning success, and a callback that returns one stops the decoding. An Encoder must be opened
 * before it gets pictures and flushed with a null frame after the last, and only then may the
 * trailer be written.
 */
#include "ExportFootage.h"

#include "FfmpegError.h"
#include "FfmpegPtr.h"
#include "MediaTime.h"
#include "WmvFixture.h"

#include <cstdio>
#include <functional>

extern "C" {
#include <libavutil/opt.h>
}

namespace fixture {
namespace {

struct OutputCloser {
    void operator()(AVFormatContext* ctx) const {
        // avformat_free_context does not close the file that avio_open attached, so that comes
        // first. pb is still null when open failed before reaching avio_open.
        if (ctx && ctx->pb)
            avio_closep(&ctx->pb);
        avformat_free_context(ctx);
    }
};
using OutputPtr = std::unique_ptr<AVFormatContext, OutputCloser>;

std::string Failed(const char* what, int rc) {
    return std::string(what) + ": " + ffmpeg::errorText(rc);
}

// Decodes every picture of path, handing each on with its time from the file's start.
std::string EachPicture(const std::string& path, bool ignore_edit_list,
                        const std::function<std::string(AVFrame&, double)>& take) {
    AVFormatContext* raw = nullptr;
    AVDictionary* options = nullptr;
    if (ignore_edit_list)
        av_dict_set(&options, "ignore_editlist", "1", 0);
    int rc = avformat_open_input(&raw, path.c_str(), nullptr, &options);
    // avformat_open_input leaves the options it did not use in the dictionary, so it is freed
    // whether or not opening worked.
    av_dict_free(&options);
    if (rc < 0)
        return Failed("open", rc);
    ffmpeg::InputPtr input(raw);
    if ((rc = avformat_find_stream_info(input.get(), nullptr)) < 0)
        return Failed("stream info", rc);
    const int video = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video < 0)
        return "no video";
    AVStream* stream = input->streams[video];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    ffmpeg::CodecPtr decoder(avcodec_alloc_context3(codec));
    avcodec_parameters_to_context(decoder.get(), stream->codecpar);
    decoder->pkt_timebase = stream->time_base;
    decoder->thread_count = 1;
    if ((rc = avcodec_open2(decoder.get(), codec, nullptr)) < 0)
        return Failed("open decoder", rc);
    const double start_s = ffmpeg::startOf_s(*input);
    ffmpeg::PacketPtr packet = ffmpeg::makePacket();
    ffmpeg::FramePtr frame = ffmpeg::makeFrame();
    // Takes pictures until the decoder has none ready. One packet can yield none or several,
    // because pictures are held back while B-frames are put into display order.
    const auto drain = [&]() -> std::string {
        while (avcodec_receive_frame(decoder.get(), frame.get()) >= 0) {
            const double time_s =
                ffmpeg::secondsOf(ffmpeg::timestampOf(*frame), stream->time_base, start_s);
            std::string error = take(*frame, time_s);
            av_frame_unref(frame.get());
            if (!error.empty())
                return error;
        }
        return {};
    };
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        if (packet->stream_index == video)
            avcodec_send_packet(decoder.get(), packet.get());
        av_packet_unref(packet.get());
        if (std::string error = drain(); !error.empty())
            return error;
    }
    // A null packet tells the decoder that the input has ended, so that it releases the pictures
    // it still holds; without it the last ones would be missing.
    avcodec_send_packet(decoder.get(), nullptr);
    return drain();
}

// One output file with a single video stream. packet is reused for every write, and stream belongs
// to output, so it must not be freed on its own.
struct Encoder {
    OutputPtr output;
    ffmpeg::CodecPtr codec;
    AVStream* stream = nullptr;
    ffmpeg::PacketPtr packet = ffmpeg::makePacket();

    std::string open(const std::string& path, const FootageSpec& spec) {
        AVFormatContext* raw = nullptr;
        int rc = avformat_alloc_output_context2(&raw, nullptr, spec.muxer.c_str(), path.c_str());
        if (rc < 0)
            return Failed("output", rc);
        output.reset(raw);
        const AVCodec* encoder = avcodec_find_encoder_by_name("libx264");
        if (!encoder)
            encoder = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
        codec.reset(avcodec_alloc_context3(encoder));
        codec->width = spec.width;
        codec->height = spec.height;
        codec->pix_fmt = AV_PIX_FMT_YUV420P;
        codec->time_base = AVRational{1, spec.fps};
        codec->framerate = AVRational{spec.fps, 1};
        codec->gop_size = spec.keyframe_interval_frames;
        codec->max_b_frames = spec.b_frames;
        // Such containers keep the codec's parameter sets in their own header. The flag has to be
        // set before avcodec_open2, which produces that data.
        if (output->oformat->flags & AVFMT_GLOBALHEADER)
            codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        // With scene cuts off, a new key frame comes only when keyint is reached: an interval of
        // 25 puts them at pictures 0, 25, 50 and so on. b-adapt=0 stops x264 from choosing fewer
        // B-frames than asked.
        if (std::string(encoder->name) == "libx264") {
            av_opt_set(codec->priv_data, "preset", "veryfast", 0);
            av_opt_set(codec->priv_data, "crf", "20", 0);
            const std::string keys =
                "keyint=" + std::to_string(spec.keyframe_interval_frames) +
                ":min-keyint=" + std::to_string(spec.keyframe_interval_frames) +
                ":scenecut=0:b-adapt=0";
            av_opt_set(codec->priv_data, "x264-params", keys.c_str(), 0);
        } else {
            // The fallback encoder works at a constant quantizer of 3, which global_quality
            // expects in FFmpeg's lambda units: 3 * 118 = 354.
            codec->flags |= AV_CODEC_FLAG_QSCALE;
            codec->global_quality = FF_QP2LAMBDA * 3;
        }
        if ((rc = avcodec_open2(codec.get(), encoder, nullptr)) < 0)
            return Failed("open encoder", rc);
        stream = avformat_new_stream(output.get(), nullptr);
        avcodec_parameters_from_context(stream->codecpar, codec.get());
        // Only a hint: avformat_write_header may put the muxer's own time base here, so encode
        // must read it from the stream afterwards.
        stream->time_base = codec->time_base;
        if ((rc = avio_open(&output->pb, path.c_str(), AVIO_FLAG_WRITE)) < 0)
            return Failed("open file", rc);
        if ((rc = avformat_write_header(output.get(), nullptr)) < 0)
            return Failed("header", rc);
        return {};
    }

    std::string encode(const AVFrame* frame) {
        int rc = avcodec_send_frame(codec.get(), frame);
        if (rc < 0)
            return Failed("send frame", rc);
        while ((rc = avcodec_receive_packet(codec.get(), packet.get())) >= 0) {
            // At 25 fps the codec counts in 1/25 s. In MPEG-TS, whose streams count in 1/90000 s,
            // a stamp of 2 becomes 7200.
            av_packet_rescale_ts(packet.get(), codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            if ((rc = av_interleaved_write_frame(output.get(), packet.get())) < 0)
                return Failed("write", rc);
        }
        // EAGAIN means that the encoder wants another frame, EOF that it is fully flushed; both
        // are the normal end of the loop.
        return rc == AVERROR(EAGAIN) || rc == AVERROR_EOF ? std::string() : Failed("encode", rc);
    }
};

} // namespace

std::string writeFootage(const std::string& path, const FootageSpec& spec) {
    // The encoder's statistics at its end say nothing a test needs.
    av_log_set_level(AV_LOG_ERROR);
    const std::string numbered = path + ".numbered.wmv";
    WmvSpec wmv;
    wmv.width = spec.width;
    wmv.height = spec.height;
    wmv.fps = spec.fps;
    wmv.duration_s = spec.duration_s;
    wmv.keyframe_interval_frames = 1;
    wmv.audio = false;
    if (std::string error = writeWmv(numbered, wmv); !error.empty())
        return error;
    Encoder encoder;
    std::string error = encoder.open(path, spec);
    std::int64_t next = 0;
    if (error.empty())
        error = EachPicture(numbered, false, [&](AVFrame& frame, double) {
            // Stamps are counted afresh in the encoder's time base of 1/fps, so picture 50 at 25
            // fps lies at 2 s whatever the decoder reported. The picture type is cleared because
            // the encoder would take the decoded one as a request for the same type.
            frame.pts = next++;
            frame.pict_type = AV_PICTURE_TYPE_NONE;
            return encoder.encode(&frame);
        });
    // Removed after a failure as well; EachPicture has closed its input by the time it returns.
    std::remove(numbered.c_str());
    if (error.empty())
        error = encoder.encode(nullptr);
    if (error.empty())
        if (const int rc = av_write_trailer(encoder.output.get()); rc < 0)
            error = Failed("trailer", rc);
    return error;
}

std::vector<Picture> readPictures(const std::string& path, bool ignore_edit_list,
                                  std::string* error) {
    std::vector<Picture> pictures;
    const std::string failed =
        EachPicture(path, ignore_edit_list, [&](AVFrame& frame, double time_s) {
            // Sums 16 luma samples of one byte each, so the picture must be 8-bit and at least 4 x
            // 4. The division drops the fraction: a sum of 3335 gives 208.
            int corner = 0;
            for (int y = frame.height - 4; y < frame.height; ++y)
                for (int x = 0; x < 4; ++x)
                    corner += frame.data[0][static_cast<std::ptrdiff_t>(y) * frame.linesize[0] + x];
            pictures.push_back(
                {time_s,
                 frameIndexAt(frame.data[0], frame.linesize[0], 1, frame.width, frame.height),
                 corner / 16});
            return std::string();
        });
    // Success overwrites the caller's string with an empty one. Pictures read before a failure are
    // still returned.
    if (error)
        *error = failed;
    return pictures;
}

} // namespace fixture
