/*
 * Encodes numbered pictures and matching sound into a small file, and reads the number back from a
 * decoded picture. writeWmv opens the encoders, starts the file, then alternates one picture with
 * enough sound to reach that picture's end, and at last drains the encoders and writes the
 * trailer. frameIndexAt is the counterpart of paintIndex and works on raw pixels, with no need of
 * the file.
 */
#include "WmvFixture.h"

#include "FfmpegPtr.h"
#include "FixtureEncoding.h"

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

using ffmpeg::CodecPtr;
using ffmpeg::FramePtr;
using ffmpeg::PacketPtr;

// Sample n of the sound: the one given, or a quiet tone, beating when asked to.
float soundAt(const WmvSpec& spec, std::int64_t n) {
    if (!spec.sound.empty())
        return n < static_cast<std::int64_t>(spec.sound.size())
                   ? spec.sound[static_cast<std::size_t>(n)]
                   : 0.0f;
    const double t_s = static_cast<double>(n) / spec.audio_rate_hz;
    // With tone_beat_s 1.0, 0.3 s sounds and 0.7 s is silent. Time comes from the absolute sample
    // number, so beat and phase run on unbroken from one audio frame to the next.
    if (spec.tone_beat_s > 0.0 && std::fmod(t_s, spec.tone_beat_s) >= spec.tone_beat_s / 2)
        return 0.0f;
    return 0.1f * static_cast<float>(std::sin(2.0 * M_PI * spec.tone_hz * t_s));
}

} // namespace

std::string writeWmv(const std::string& path, const WmvSpec& spec) {
    AVFormatContext* raw = nullptr;
    int rc = avformat_alloc_output_context2(&raw, nullptr, spec.b_frames ? "matroska" : "asf",
                                            path.c_str());
    if (rc < 0)
        return avError("output context", rc);
    FormatPtr fmt(raw);

    const AVCodec* vcodec =
        avcodec_find_encoder(spec.b_frames ? AV_CODEC_ID_MPEG4 : AV_CODEC_ID_WMV2);
    if (!vcodec)
        return "no video encoder";
    AVStream* vstream = avformat_new_stream(fmt.get(), nullptr);
    CodecPtr venc(avcodec_alloc_context3(vcodec));
    venc->width = spec.width;
    venc->height = spec.height;
    venc->pix_fmt = AV_PIX_FMT_YUV420P;
    // One tick is one frame, so a picture's pts below is simply its frame number; the audio time
    // base does the same for samples.
    venc->time_base = AVRational{1, spec.fps};
    venc->framerate = AVRational{spec.fps, 1};
    venc->gop_size = spec.keyframe_interval_frames;
    venc->max_b_frames = spec.b_frames ? 2 : 0;
    venc->flags |= AV_CODEC_FLAG_QSCALE;
    venc->global_quality = FF_QP2LAMBDA * spec.quantizer;
    // Has to be set before avcodec_open2, which is when the encoder puts its headers in extradata.
    // The parameters are copied to the stream after opening so that they include them.
    if (fmt->oformat->flags & AVFMT_GLOBALHEADER)
        venc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if ((rc = avcodec_open2(venc.get(), vcodec, nullptr)) < 0)
        return avError("open video encoder", rc);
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

    PacketPtr pkt(av_packet_alloc());
    FramePtr vframe;
    FramePtr aframe;
    // vframe and aframe are empty until this call fills them; the loop below reuses the same two
    // throughout.
    if (std::string error = startFile(fmt.get(), path, venc.get(), aenc.get(), vframe, aframe);
        !error.empty())
        return error;

    const auto frames = static_cast<std::int64_t>(std::llround(spec.duration_s * spec.fps));
    std::int64_t audio_samples = 0;
    for (std::int64_t i = 0; i < frames; ++i) {
        // The encoder may still hold a reference to the last picture's buffer, above all with
        // B-frames. Painting into it without this could change a picture not yet encoded.
        if ((rc = av_frame_make_writable(vframe.get())) < 0)
            return avError("video frame writable", rc);
        // Wraps after 65535: with first_index 65530, the frame at i = 6 shows 0.
        const int index = static_cast<int>((spec.first_index + i) % (kMaxFrameIndex + 1));
        paintIndex(vframe.get(), index);
        if (spec.paint)
            spec.paint(index, vframe->data[0], vframe->linesize[0], vframe->width, vframe->height);
        vframe->pts = i + spec.picture_delay_frames;
        vframe->quality = venc->global_quality;
        if (auto err = encode(fmt.get(), venc.get(), vstream, vframe.get(), pkt.get());
            !err.empty())
            return err;
        // Audio up to the end of this video frame.
        while (aenc && audio_samples * spec.fps <
                           (i + 1 + spec.picture_delay_frames) * spec.audio_rate_hz) {
            // The loop's condition compares times by cross-multiplying, which keeps it in whole
            // numbers. At 25 fps and 44100 Hz without delay, the first picture ends at sample
            // 1764: 0 < 44100 asks for sound, and after a frame of 2048 samples 51200 < 44100
            // stops. Sound comes in whole frames, so it may run a little past the last picture.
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
    // A null frame tells an encoder that no more input comes, so that it gives out what it held
    // back. Both encoders need this before the trailer closes the file.
    if (auto err = encode(fmt.get(), venc.get(), vstream, nullptr, pkt.get()); !err.empty())
        return err;
    if (aenc)
        if (auto err = encode(fmt.get(), aenc.get(), astream, nullptr, pkt.get()); !err.empty())
            return err;
    if ((rc = av_write_trailer(fmt.get())) < 0)
        return avError("write trailer", rc);
    return {};
}

// Reads the blocks row by row from the top left, the first one being the highest bit. A single
// block that is neither dark nor bright enough makes the whole result -1.
int frameIndexAt(const std::uint8_t* pixels, int stride_bytes, int bytes_per_pixel, int width,
                 int height) {
    int index = 0;
    for (int by = 0; by < kIndexGrid; ++by)
        for (int bx = 0; bx < kIndexGrid; ++bx) {
            // Average a small patch in the block's centre to ride over compression noise.
            const int cx = (2 * bx + 1) * width / (2 * kIndexGrid);
            // With the 4 x 4 grid and a height of 288, the centres lie at rows 36, 108, 180 and
            // 252.
            const int cy = (2 * by + 1) * height / (2 * kIndexGrid);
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
            // Means of 81 to 169 count as unreadable, 80 and below as black, 170 and above as
            // white.
            if (mean > 80 && mean < 170)
                return -1;
            index = (index << 1) | (mean >= 170 ? 1 : 0);
        }
    return index;
}

} // namespace fixture
