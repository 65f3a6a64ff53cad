/*
 * Makes up a recording picture by picture and encodes it straight into the chosen container.
 * writeRecording sets up the video codec, the display matrix and, through openAudio, the sound,
 * then has startFile write the header. Its loop paints, stamps and encodes one picture and then
 * adds sound up to that picture's end, so that both streams advance together. The picture stamps,
 * the amount of sound and the click's place are all worked out from the same pts_of, so they stay
 * in step when the frame rate varies. Both encoders are flushed before the trailer is written.
 */
#include "RecordingFixture.h"

#include "FfmpegPtr.h"
#include "FixtureEncoding.h"

#include <cmath>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

namespace fixture {
namespace {

using ffmpeg::CodecPtr;
using ffmpeg::FramePtr;
using ffmpeg::PacketPtr;

// Also the audio codec's time base, so a sound time stamp is simply a count of samples.
constexpr int kAudioRate_hz = 48000;

// Has to run before the header is written, as it adds a stream. That stream belongs to fmt, while
// the caller owns the codec.
std::string openAudio(AVFormatContext* fmt, const std::string& name, CodecPtr& codec,
                      AVStream*& stream) {
    const AVCodec* encoder = avcodec_find_encoder_by_name(name.c_str());
    if (!encoder)
        return "no " + name + " encoder";
    stream = avformat_new_stream(fmt, nullptr);
    codec.reset(avcodec_alloc_context3(encoder));
    // Takes the first format the encoder lists. setSample writes float, 16-bit and 32-bit samples,
    // planar or packed, so the choice has to be one of these.
    codec->sample_fmt = encoder->sample_fmts ? encoder->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    codec->sample_rate = kAudioRate_hz;
    av_channel_layout_default(&codec->ch_layout, 2);
    codec->bit_rate = 128000;
    codec->time_base = AVRational{1, kAudioRate_hz};
    if (fmt->oformat->flags & AVFMT_GLOBALHEADER)
        codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (const int rc = avcodec_open2(codec.get(), encoder, nullptr); rc < 0)
        return avError("open audio encoder", rc);
    avcodec_parameters_from_context(stream->codecpar, codec.get());
    stream->time_base = codec->time_base;
    return {};
}

// Adds a faint pattern that moves a pixel to the right with every index to the luma plane of an
// 8-bit frame; small enough to leave the index readable.
void addDriftingPattern(AVFrame* frame, int index) {
    for (int y = 0; y < frame->height; ++y) {
        std::uint8_t* row = frame->data[0] + static_cast<std::ptrdiff_t>(y) * frame->linesize[0];
        for (int x = 0; x < frame->width; ++x) {
            // The pattern depends on x - index, so each picture repeats the previous one a pixel
            // further right. The remainder of 0 to 16, less 8, shifts a sample by at most 8: the
            // index's levels 48 and 208 stay within 40 to 56 and 200 to 216.
            const int u = x - index;
            row[x] = static_cast<std::uint8_t>(row[x] + ((u * u + y * 7) / 5 % 17) - 8);
        }
    }
}

// Writes `value` (-1 to 1) as sample i of every channel of a frame in the encoders' sample formats.
void setSample(AVFrame* frame, int i, double value) {
    const auto format = static_cast<AVSampleFormat>(frame->format);
    const int channels = frame->ch_layout.nb_channels;
    const bool planar = av_sample_fmt_is_planar(format);
    for (int ch = 0; ch < channels; ++ch) {
        // Planar formats keep each channel in its own plane, packed ones interleave them: in
        // packed stereo, sample 3 of the second channel is at 3 * 2 + 1 = 7.
        const int at = planar ? i : i * channels + ch;
        std::uint8_t* plane = frame->data[planar ? ch : 0];
        switch (av_get_packed_sample_fmt(format)) {
        case AV_SAMPLE_FMT_FLT:
            reinterpret_cast<float*>(plane)[at] = static_cast<float>(value);
            break;
        case AV_SAMPLE_FMT_S16:
            reinterpret_cast<std::int16_t*>(plane)[at] =
                static_cast<std::int16_t>(std::lround(value * 32767.0));
            break;
        case AV_SAMPLE_FMT_S32:
            reinterpret_cast<std::int32_t*>(plane)[at] =
                static_cast<std::int32_t>(std::llround(value * 2147483647.0));
            break;
        default:
            break;
        }
    }
}

} // namespace

bool hasEncoder(const std::string& name) {
    return avcodec_find_encoder_by_name(name.c_str()) != nullptr;
}

std::string writeRecording(const std::string& path, const RecordingSpec& spec) {
    AVFormatContext* raw = nullptr;
    int rc = avformat_alloc_output_context2(&raw, nullptr, spec.format.c_str(), path.c_str());
    if (rc < 0)
        return avError("output context", rc);
    // From here on every early return closes the file, if open, and frees the context with its
    // streams.
    FormatPtr fmt(raw);

    const AVCodec* vcodec = avcodec_find_encoder_by_name(spec.encoder.c_str());
    if (!vcodec)
        return "no " + spec.encoder + " encoder";
    const int ticks_hz = spec.ticks_hz > 0 ? spec.ticks_hz : spec.fps;
    AVStream* vstream = avformat_new_stream(fmt.get(), nullptr);
    CodecPtr venc(avcodec_alloc_context3(vcodec));
    venc->width = spec.width;
    venc->height = spec.height;
    venc->pix_fmt = !spec.pixel_format.empty() ? av_get_pix_fmt(spec.pixel_format.c_str())
                    : vcodec->pix_fmts         ? vcodec->pix_fmts[0]
                                               : AV_PIX_FMT_YUV420P;
    // Stamps count in ticks, which may be finer than a picture; framerate only states the nominal
    // rate.
    venc->time_base = AVRational{1, ticks_hz};
    venc->framerate = AVRational{spec.fps, 1};
    venc->gop_size = spec.keyframe_interval_frames;
    venc->max_b_frames = spec.b_frames;
    venc->bit_rate = 400'000;
    if (spec.full_range)
        venc->color_range = AVCOL_RANGE_JPEG;
    if (fmt->oformat->flags & AVFMT_GLOBALHEADER)
        venc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // Fast, and without the encoder's own key frames at scene cuts, which the index pattern
    // makes on every picture.
    av_opt_set(venc->priv_data, "preset", "veryfast", 0);
    const std::string b_adapt = spec.fixed_b_frames ? ":b-adapt=0" : "";
    // Only an encoder with an option of this name takes it. For others av_opt_set just returns an
    // error, so the calls need no test of which encoder is in use.
    av_opt_set(venc->priv_data, "x264-params", ("scenecut=0" + b_adapt).c_str(), 0);
    av_opt_set(venc->priv_data, "x265-params", ("scenecut=0:log-level=error" + b_adapt).c_str(), 0);
    if ((rc = avcodec_open2(venc.get(), vcodec, nullptr)) < 0)
        return avError("open video encoder", rc);
    avcodec_parameters_from_context(vstream->codecpar, venc.get());
    vstream->time_base = venc->time_base;
    // The matrix has to be attached before startFile, because the header carries it.
    if (spec.rotation_deg != 0) {
        auto* matrix = reinterpret_cast<std::int32_t*>(
            av_stream_new_side_data(vstream, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(std::int32_t)));
        if (!matrix)
            return "no room for the display matrix";
        // A matrix made for a clockwise angle turns the picture that far when it is shown, as a
        // phone held turned writes it: FFmpeg reads it back as that angle counter-clockwise,
        // negated.
        av_display_rotation_set(matrix, spec.rotation_deg);
    }

    // Stays null without sound; startFile, the sound loop and the last flush all go by that.
    CodecPtr aenc;
    AVStream* astream = nullptr;
    if (spec.audio)
        if (std::string error = openAudio(fmt.get(), spec.audio_encoder, aenc, astream);
            !error.empty())
            return error;

    PacketPtr pkt(av_packet_alloc());
    FramePtr vframe;
    FramePtr aframe;
    if (std::string error = startFile(fmt.get(), path, venc.get(), aenc.get(), vframe, aframe);
        !error.empty())
        return error;
    // The stamp of the first shown picture: at 25 ticks a second, a start of 2 s and a delay of
    // 0.4 s give 60.
    const auto start_ticks =
        static_cast<std::int64_t>(std::llround((spec.start_s + spec.picture_delay_s) * ticks_hz));
    // Also called with i = total, one past the last picture, to find how long the last one lasts,
    // so a given spec.pts_of must answer for that index too. By default, with 90000 ticks at 25
    // fps, picture 3 gets 10800.
    const auto pts_of = [&](int i) {
        return spec.pts_of ? spec.pts_of(i) : static_cast<std::int64_t>(i) * ticks_hz / spec.fps;
    };
    const int total = spec.hidden_frames + spec.frames;
    // The click's first sound sample, counted from the first one.
    const std::int64_t click_sample =
        spec.click_frame < 0
            ? -1
            : std::llround((spec.picture_delay_s - spec.sound_delay_s +
                            static_cast<double>(pts_of(spec.hidden_frames + spec.click_frame) -
                                                pts_of(spec.hidden_frames)) /
                                ticks_hz) *
                           kAudioRate_hz);
    // 0.005 s at 48 kHz is 240 samples.
    const auto click_samples = std::llround(kClickSeconds * kAudioRate_hz);
    std::int64_t audio_samples = 0;
    for (int i = 0; i < total; ++i) {
        // The encoder may still hold the buffer of an earlier picture, for B-frames or lookahead.
        // This gives the frame a buffer of its own when it does, so that painting cannot alter a
        // picture waiting to be encoded.
        if ((rc = av_frame_make_writable(vframe.get())) < 0)
            return avError("video frame writable", rc);
        if (spec.grey >= 0)
            paintGrey(vframe.get(), spec.grey, spec.full_range);
        else
            paintIndex(vframe.get(), i, spec.rotation_deg);
        if (spec.drifting_pattern)
            addDriftingPattern(vframe.get(), i);
        // Hidden pictures lie before the start, where the edit list begins.
        vframe->pts = start_ticks + pts_of(i) - pts_of(spec.hidden_frames);
        // Each packet says how long its picture lasts, or MP4's edit list would end where the
        // last picture starts and hide it.
        if (auto err = encode(fmt.get(), venc.get(), vstream, vframe.get(), pkt.get(),
                              pts_of(i + 1) - pts_of(i));
            !err.empty())
            return err;
        // Sound up to the end of this picture, from the start on.
        const std::int64_t until_ticks =
            pts_of(i + 1) - pts_of(spec.hidden_frames) +
            std::llround((spec.picture_delay_s - spec.sound_delay_s) * ticks_hz);
        // Compares the two times by cross-multiplying, which avoids rounding. At 25 fps a picture
        // lasts 1920 samples, so with frames of 1024 the first picture gets two, 2048 samples in
        // all, and the 128 left over count towards the next. Hidden pictures get no sound.
        while (aenc && i >= spec.hidden_frames &&
               audio_samples * ticks_hz < until_ticks * kAudioRate_hz) {
            if ((rc = av_frame_make_writable(aframe.get())) < 0)
                return avError("audio frame writable", rc);
            for (int j = 0; j < aframe->nb_samples; ++j) {
                // With the click at 19200 and a frame that starts at sample 18432, the tone fills
                // j = 768 to 1007. A period of 2 kHz is 24 samples, so the 240 samples hold ten
                // whole periods and the tone starts from zero.
                const std::int64_t since_click = audio_samples + j - click_sample;
                const bool clicking =
                    click_sample >= 0 && since_click >= 0 && since_click < click_samples;
                // A tone of 2 kHz, which every codec keeps.
                setSample(aframe.get(), j,
                          clicking ? kClickLevel *
                                         std::sin(2.0 * M_PI * 2000.0 *
                                                  static_cast<double>(since_click) / kAudioRate_hz)
                                   : 0.0);
            }
            // Counted from the samples written so far rather than from picture times, so frames
            // follow each other without gaps or overlap.
            aframe->pts = static_cast<std::int64_t>(
                              std::llround((spec.start_s + spec.sound_delay_s) * kAudioRate_hz)) +
                          audio_samples;
            audio_samples += aframe->nb_samples;
            if (auto err = encode(fmt.get(), aenc.get(), astream, aframe.get(), pkt.get());
                !err.empty())
                return err;
        }
    }
    // A null frame makes the encoder give out the pictures it still holds. Those packets that
    // carry no duration get the last picture's.
    if (auto err = encode(fmt.get(), venc.get(), vstream, nullptr, pkt.get(),
                          pts_of(total) - pts_of(total - 1));
        !err.empty())
        return err;
    if (aenc)
        if (auto err = encode(fmt.get(), aenc.get(), astream, nullptr, pkt.get()); !err.empty())
            return err;
    // Comes after both flushes, since the muxer finishes the file here, in MP4 with the index of
    // all packets.
    if ((rc = av_write_trailer(fmt.get())) < 0)
        return avError("write trailer", rc);
    return {};
}

} // namespace fixture
