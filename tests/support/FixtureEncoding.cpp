/*
 * Holds the steps around FFmpeg that fixture writers have in common. startFile opens the output,
 * writes the header and allocates the frames, the paint functions fill a frame's planes in place,
 * and encode passes a frame through a codec to the muxer. Streams and codecs must be set up before
 * startFile, because the header describes them, and encode may run only once that header is
 * written. Failures come back as text, empty on success.
 */
#include "FixtureEncoding.h"

#include "FfmpegError.h"

#include <algorithm>
#include <cmath>
#include <cstring>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/pixdesc.h>
}

namespace fixture {
void FormatCloser::operator()(AVFormatContext* ctx) const {
    // Formats flagged AVFMT_NOFILE do their own input and output, so pb is closed only for the
    // others.
    if (ctx && !(ctx->oformat->flags & AVFMT_NOFILE) && ctx->pb)
        avio_closep(&ctx->pb);
    avformat_free_context(ctx);
}

std::string avError(const char* what, int code) {
    return std::string(what) + ": " + ffmpeg::errorText(code);
}

void paintIndex(AVFrame* frame, int index, int turn_deg) {
    const int w = frame->width;
    const int h = frame->height;
    const bool quarter = turn_deg == 90 || turn_deg == 270;
    // The picture as shown, turned.
    const int shown_w = quarter ? h : w;
    const int shown_h = quarter ? w : h;
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = frame->data[0] + static_cast<std::ptrdiff_t>(y) * frame->linesize[0];
        for (int x = 0; x < w; ++x) {
            // Maps a stored pixel to its place in the turned picture. With a turn of 90 and h =
            // 240, the stored top left pixel (0, 0) is shown at x = 239, y = 0, the top right
            // corner.
            const int shown_x = turn_deg == 90    ? h - 1 - y
                                : turn_deg == 180 ? w - 1 - x
                                : turn_deg == 270 ? y
                                                  : x;
            const int shown_y = turn_deg == 90    ? x
                                : turn_deg == 180 ? h - 1 - y
                                : turn_deg == 270 ? w - 1 - x
                                                  : y;
            // The order of the operations matters: the first division must cut to a whole row
            // before the row is multiplied by the grid's width. In a 320 x 240 picture, pixel
            // (100, 130) lies in row 2 and column 1, so it is block 9 and shows bit 6.
            const int block =
                shown_y * kIndexGrid / shown_h * kIndexGrid + shown_x * kIndexGrid / shown_w;
            const int bit = kIndexGrid * kIndexGrid - 1 - block;
            row[x] = (index >> bit) & 1 ? 208 : 48;
        }
    }
    const AVPixFmtDescriptor* format =
        av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
    // Rounds up, so that a picture of odd size has its last chroma column and row filled too.
    const int chroma_w = AV_CEIL_RSHIFT(w, format->log2_chroma_w);
    const int chroma_h = AV_CEIL_RSHIFT(h, format->log2_chroma_h);
    for (int plane = 1; plane <= 2; ++plane)
        for (int y = 0; y < chroma_h; ++y)
            std::fill_n(frame->data[plane] +
                            static_cast<std::ptrdiff_t>(y) * frame->linesize[plane],
                        chroma_w, 128);
}

void paintFlat(AVFrame* frame, double y, double cb, double cr) {
    const AVPixFmtDescriptor* format =
        av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
    const int depth = format->comp[0].depth;
    const double values[3] = {y, cb, cr};
    for (int plane = 0; plane < 3; ++plane) {
        const int w =
            plane == 0 ? frame->width : AV_CEIL_RSHIFT(frame->width, format->log2_chroma_w);
        const int h =
            plane == 0 ? frame->height : AV_CEIL_RSHIFT(frame->height, format->log2_chroma_h);
        // Scaled before rounding, so deeper formats keep the fraction: 125.93 becomes 126 at 8
        // bits but 504 at 10 bits, where the factor is 4.
        const auto sample =
            static_cast<std::uint16_t>(std::lround(values[plane] * (1 << (depth - 8))));
        for (int row_index = 0; row_index < h; ++row_index) {
            std::uint8_t* row = frame->data[plane] +
                                static_cast<std::ptrdiff_t>(row_index) * frame->linesize[plane];
            for (int x = 0; x < w; ++x) {
                // Samples deeper than 8 bits take two bytes each, hence the doubled offset.
                if (depth > 8)
                    std::memcpy(row + 2 * x, &sample, sizeof sample);
                else
                    row[x] = static_cast<std::uint8_t>(sample);
            }
        }
    }
}

// The limited range squeezes 0 to 255 into luma 16 to 235, so grey 128 becomes about 125.93.
// Chroma 128 means no colour.
void paintGrey(AVFrame* frame, int grey, bool full_range) {
    paintFlat(frame, full_range ? grey : 16.0 + 219.0 * grey / 255.0, 128.0, 128.0);
}

std::string startFile(AVFormatContext* fmt, const std::string& path, AVCodecContext* video,
                      AVCodecContext* audio, ffmpeg::FramePtr& picture, ffmpeg::FramePtr& sound) {
    int rc = avio_open(&fmt->pb, path.c_str(), AVIO_FLAG_WRITE);
    if (rc < 0)
        return avError("open output file", rc);
    if ((rc = avformat_write_header(fmt, nullptr)) < 0)
        return avError("write header", rc);
    picture.reset(av_frame_alloc());
    picture->format = video->pix_fmt;
    picture->width = video->width;
    picture->height = video->height;
    // av_frame_get_buffer works out the plane sizes from the format and dimensions, so those must
    // be set first.
    if ((rc = av_frame_get_buffer(picture.get(), 0)) < 0)
        return avError("video frame", rc);
    if (!audio)
        return {};
    sound.reset(av_frame_alloc());
    sound->format = audio->sample_fmt;
    // Encoders that take any length (PCM) get frames of a usual length.
    sound->nb_samples = audio->frame_size > 0 ? audio->frame_size : 1024;
    sound->sample_rate = audio->sample_rate;
    av_channel_layout_copy(&sound->ch_layout, &audio->ch_layout);
    if ((rc = av_frame_get_buffer(sound.get(), 0)) < 0)
        return avError("audio frame", rc);
    return {};
}

std::string encode(AVFormatContext* fmt, AVCodecContext* codec, AVStream* stream, AVFrame* frame,
                   AVPacket* pkt, std::int64_t duration) {
    int rc = avcodec_send_frame(codec, frame);
    if (rc < 0)
        return avError("send frame", rc);
    while ((rc = avcodec_receive_packet(codec, pkt)) >= 0) {
        // duration is in the codec's time base, so it has to be filled in before the packet is
        // rescaled to the stream's.
        if (pkt->duration <= 0)
            pkt->duration = duration;
        av_packet_rescale_ts(pkt, codec->time_base, stream->time_base);
        pkt->stream_index = stream->index;
        // The muxer takes over the packet's data and leaves pkt blank, even on failure, so the
        // same packet serves the next round.
        rc = av_interleaved_write_frame(fmt, pkt);
        if (rc < 0)
            return avError("write packet", rc);
    }
    if (rc != AVERROR(EAGAIN) && rc != AVERROR_EOF)
        return avError("receive packet", rc);
    return {};
}

} // namespace fixture
