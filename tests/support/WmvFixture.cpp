#include "WmvFixture.h"

#include "FfmpegError.h"
#include "FfmpegPtr.h"

#include <cmath>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

namespace fixture {
namespace {

constexpr int kGrid = 4; // kGrid x kGrid blocks, one bit each, most significant first

struct FormatCloser {
    void operator()(AVFormatContext* ctx) const {
        if (ctx && !(ctx->oformat->flags & AVFMT_NOFILE) && ctx->pb)
            avio_closep(&ctx->pb);
        avformat_free_context(ctx);
    }
};
using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;
using ffmpeg::CodecPtr;
using ffmpeg::FramePtr;
using ffmpeg::PacketPtr;

std::string avError(const char* what, int code) {
    return std::string(what) + ": " + ffmpeg::errorText(code);
}

void paintFrame(AVFrame* frame, int index, const WmvSpec& spec) {
    const int w = frame->width;
    const int h = frame->height;
    for (int y = 0; y < h && !spec.paint; ++y) {
        std::uint8_t* row = frame->data[0] + static_cast<std::ptrdiff_t>(y) * frame->linesize[0];
        const int by = y * kGrid / h;
        for (int x = 0; x < w; ++x) {
            const int bit = kGrid * kGrid - 1 - (by * kGrid + x * kGrid / w);
            row[x] = (index >> bit) & 1 ? 208 : 48;
        }
    }
    if (spec.paint)
        spec.paint(index, frame->data[0], frame->linesize[0], w, h);
    for (int plane = 1; plane <= 2; ++plane)
        for (int y = 0; y < h / 2; ++y)
            std::fill_n(frame->data[plane] +
                            static_cast<std::ptrdiff_t>(y) * frame->linesize[plane],
                        w / 2, 128);
}

// Sends one frame (or the flush request when frame is null) and writes every packet it yields.
std::string encode(AVFormatContext* fmt, AVCodecContext* codec, AVStream* stream, AVFrame* frame,
                   AVPacket* pkt) {
    int rc = avcodec_send_frame(codec, frame);
    if (rc < 0)
        return avError("send frame", rc);
    while ((rc = avcodec_receive_packet(codec, pkt)) >= 0) {
        av_packet_rescale_ts(pkt, codec->time_base, stream->time_base);
        pkt->stream_index = stream->index;
        rc = av_interleaved_write_frame(fmt, pkt);
        if (rc < 0)
            return avError("write packet", rc);
    }
    if (rc != AVERROR(EAGAIN) && rc != AVERROR_EOF)
        return avError("receive packet", rc);
    return {};
}

// Sample n of the sound: the one given, or a quiet tone, beating when asked to.
float soundAt(const WmvSpec& spec, std::int64_t n) {
    if (!spec.sound.empty())
        return n < static_cast<std::int64_t>(spec.sound.size())
                   ? spec.sound[static_cast<std::size_t>(n)]
                   : 0.0f;
    const double t_s = static_cast<double>(n) / spec.audio_rate_hz;
    if (spec.tone_beat_s > 0.0 && std::fmod(t_s, spec.tone_beat_s) >= spec.tone_beat_s / 2)
        return 0.0f;
    return 0.1f * static_cast<float>(std::sin(2.0 * M_PI * spec.tone_hz * t_s));
}

} // namespace

std::string writeWmv(const std::string& path, const WmvSpec& spec) {
    AVFormatContext* raw = nullptr;
    int rc = avformat_alloc_output_context2(&raw, nullptr, "asf", path.c_str());
    if (rc < 0)
        return avError("output context", rc);
    FormatPtr fmt(raw);

    const AVCodec* vcodec = avcodec_find_encoder(AV_CODEC_ID_WMV2);
    if (!vcodec)
        return "no WMV2 encoder";
    AVStream* vstream = avformat_new_stream(fmt.get(), nullptr);
    CodecPtr venc(avcodec_alloc_context3(vcodec));
    venc->width = spec.width;
    venc->height = spec.height;
    venc->pix_fmt = AV_PIX_FMT_YUV420P;
    venc->time_base = AVRational{1, spec.fps};
    venc->framerate = AVRational{spec.fps, 1};
    venc->gop_size = spec.keyframe_interval_frames;
    venc->flags |= AV_CODEC_FLAG_QSCALE;
    venc->global_quality = FF_QP2LAMBDA * spec.quantizer;
    if (fmt->oformat->flags & AVFMT_GLOBALHEADER)
        venc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if ((rc = avcodec_open2(venc.get(), vcodec, nullptr)) < 0)
        return avError("open WMV2 encoder", rc);
    avcodec_parameters_from_context(vstream->codecpar, venc.get());
    vstream->time_base = venc->time_base;

    CodecPtr aenc;
    AVStream* astream = nullptr;
    if (spec.audio) {
        const AVCodec* acodec = avcodec_find_encoder(AV_CODEC_ID_WMAV2);
        if (!acodec)
            return "no WMA2 encoder";
        astream = avformat_new_stream(fmt.get(), nullptr);
        aenc.reset(avcodec_alloc_context3(acodec));
        aenc->sample_fmt = AV_SAMPLE_FMT_FLTP;
        aenc->sample_rate = spec.audio_rate_hz;
        av_channel_layout_default(&aenc->ch_layout, spec.audio_channels);
        aenc->bit_rate = 64000;
        aenc->time_base = AVRational{1, spec.audio_rate_hz};
        if (fmt->oformat->flags & AVFMT_GLOBALHEADER)
            aenc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if ((rc = avcodec_open2(aenc.get(), acodec, nullptr)) < 0)
            return avError("open WMA2 encoder", rc);
        avcodec_parameters_from_context(astream->codecpar, aenc.get());
        astream->time_base = aenc->time_base;
    }

    if ((rc = avio_open(&fmt->pb, path.c_str(), AVIO_FLAG_WRITE)) < 0)
        return avError("open output file", rc);
    if ((rc = avformat_write_header(fmt.get(), nullptr)) < 0)
        return avError("write header", rc);

    PacketPtr pkt(av_packet_alloc());
    FramePtr vframe(av_frame_alloc());
    vframe->format = venc->pix_fmt;
    vframe->width = spec.width;
    vframe->height = spec.height;
    if ((rc = av_frame_get_buffer(vframe.get(), 0)) < 0)
        return avError("video frame", rc);

    FramePtr aframe;
    if (aenc) {
        aframe.reset(av_frame_alloc());
        aframe->format = aenc->sample_fmt;
        aframe->nb_samples = aenc->frame_size;
        aframe->sample_rate = aenc->sample_rate;
        av_channel_layout_copy(&aframe->ch_layout, &aenc->ch_layout);
        if ((rc = av_frame_get_buffer(aframe.get(), 0)) < 0)
            return avError("audio frame", rc);
    }

    const auto frames = static_cast<std::int64_t>(std::llround(spec.duration_s * spec.fps));
    std::int64_t audio_samples = 0;
    for (std::int64_t i = 0; i < frames; ++i) {
        if ((rc = av_frame_make_writable(vframe.get())) < 0)
            return avError("video frame writable", rc);
        paintFrame(vframe.get(), static_cast<int>((spec.first_index + i) % (kMaxFrameIndex + 1)),
                   spec);
        vframe->pts = i + spec.picture_delay_frames;
        vframe->quality = venc->global_quality;
        if (auto err = encode(fmt.get(), venc.get(), vstream, vframe.get(), pkt.get());
            !err.empty())
            return err;
        // Audio up to the end of this video frame.
        while (aenc && audio_samples * spec.fps <
                           (i + 1 + spec.picture_delay_frames) * spec.audio_rate_hz) {
            if ((rc = av_frame_make_writable(aframe.get())) < 0)
                return avError("audio frame writable", rc);
            for (int ch = 0; ch < spec.audio_channels; ++ch) {
                auto* out = reinterpret_cast<float*>(aframe->data[ch]);
                for (int s = 0; s < aframe->nb_samples; ++s)
                    out[s] = soundAt(spec, audio_samples + s);
            }
            aframe->pts = audio_samples;
            audio_samples += aframe->nb_samples;
            if (auto err = encode(fmt.get(), aenc.get(), astream, aframe.get(), pkt.get());
                !err.empty())
                return err;
        }
    }
    if (auto err = encode(fmt.get(), venc.get(), vstream, nullptr, pkt.get()); !err.empty())
        return err;
    if (aenc)
        if (auto err = encode(fmt.get(), aenc.get(), astream, nullptr, pkt.get()); !err.empty())
            return err;
    if ((rc = av_write_trailer(fmt.get())) < 0)
        return avError("write trailer", rc);
    return {};
}

int frameIndexAt(const std::uint8_t* pixels, int stride_bytes, int bytes_per_pixel, int width,
                 int height) {
    int index = 0;
    for (int by = 0; by < kGrid; ++by)
        for (int bx = 0; bx < kGrid; ++bx) {
            // Average a small patch in the block's centre to ride over compression noise.
            const int cx = (2 * bx + 1) * width / (2 * kGrid);
            const int cy = (2 * by + 1) * height / (2 * kGrid);
            int sum = 0;
            int count = 0;
            for (int y = cy - 2; y <= cy + 2; ++y)
                for (int x = cx - 2; x <= cx + 2; ++x) {
                    if (x < 0 || y < 0 || x >= width || y >= height)
                        continue;
                    sum += pixels[static_cast<std::ptrdiff_t>(y) * stride_bytes +
                                  static_cast<std::ptrdiff_t>(x) * bytes_per_pixel];
                    ++count;
                }
            if (count == 0)
                return -1;
            const int mean = sum / count;
            if (mean > 80 && mean < 170)
                return -1;
            index = (index << 1) | (mean >= 170 ? 1 : 0);
        }
    return index;
}

} // namespace fixture
