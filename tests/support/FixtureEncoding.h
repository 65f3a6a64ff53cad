// What the fixture writers share: an output file's context, painting a frame's index into its
// picture, and handing frames to an encoder and its packets to the file. Thread-safe: calls share
// no state.
#pragma once

#include "FfmpegPtr.h"

#include <cstdint>
#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace fixture {

struct FormatCloser {
    void operator()(AVFormatContext* ctx) const;
};
using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;

// "what: FFmpeg's reason for code".
std::string avError(const char* what, int code);

// A frame's index is drawn as kIndexGrid x kIndexGrid blocks, one bit each, most significant
// first.
constexpr int kIndexGrid = 4;

// Draws index as a 4 x 4 grid of dark and light blocks into the luma plane of an 8-bit planar
// YUV frame, and grey into its chroma planes (of either subsampling); upright once the frame is
// turned clockwise by turn_deg (0, 90, 180 or 270), as a display matrix asks.
void paintIndex(AVFrame* frame, int index, int turn_deg = 0);

// Fills a planar YUV frame of any depth (frame's buffer made) with these samples, given at 8 bits
// and scaled to its depth.
void paintFlat(AVFrame* frame, double y, double cb, double cr);
// The same with the grey of this RGB level, in the full range or the limited one.
void paintGrey(AVFrame* frame, int grey, bool full_range);

// Opens the file at path for fmt and writes its header, then makes a picture buffer for video and,
// when audio is given, a buffer of one audio frame for it.
std::string startFile(AVFormatContext* fmt, const std::string& path, AVCodecContext* video,
                      AVCodecContext* audio, ffmpeg::FramePtr& picture, ffmpeg::FramePtr& sound);

// Sends one frame (or the flush request when frame is null) and writes every packet it yields;
// packets the encoder gives no duration get duration, in the codec's time base, when it is not 0.
std::string encode(AVFormatContext* fmt, AVCodecContext* codec, AVStream* stream, AVFrame* frame,
                   AVPacket* pkt, std::int64_t duration = 0);

} // namespace fixture
