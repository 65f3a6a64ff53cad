// Planar 4:2:0 frames filled by a function of plane and position, for the conversion tests.
// Thread-safe: no shared state.
#pragma once

#include "FfmpegPtr.h"

#include <cstdint>
#include <functional>

// value(plane, x, y, plane_width, plane_height) gives each sample; chroma planes are half the
// size, rounded up. Null when no buffer could be had.
ffmpeg::FramePtr yuv420TestFrame(
    int width, int height,
    const std::function<std::uint8_t(int plane, int x, int y, int plane_width, int plane_height)>&
        value);
