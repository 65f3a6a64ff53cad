// Converts decoded pictures to one pixel format and size with swscale, keeping its context while
// the pictures it is given keep theirs. Not thread-safe: one thread at a time.
#pragma once

#include "FfmpegPtr.h"

#include <cstdint>

class Rescaler {
public:
    // Writes frame as format at width x height into pixels (stride_bytes a row); false when
    // swscale cannot.
    bool scale(const AVFrame& frame, AVPixelFormat format, int width, int height,
               std::uint8_t* pixels, int stride_bytes);

private:
    SwsContext* context_ = nullptr; // owned by holder_; swscale may hand back the same one
    ffmpeg::ScalerPtr holder_;
};
