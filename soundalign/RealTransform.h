// One of FFmpeg's real discrete Fourier transforms, forward (points real samples to points / 2 + 1
// complex ones) or inverse, on arrays from ffmpeg::makeBuffer. Unscaled both ways.
// Not thread-safe: one thread at a time uses a transform.
#pragma once

#include "FfmpegPtr.h"

#include <cstddef>

class RealTransform {
public:
    enum class Direction { Forward, Inverse };

    // Throws std::bad_alloc when FFmpeg cannot make it.
    RealTransform(int points, Direction direction);

    // Forward: in holds points floats, out gets points / 2 + 1 AVComplexFloat. Inverse: the other
    // way round, and in is overwritten.
    void operator()(void* out, void* in);

private:
    const Direction direction_;
    ffmpeg::TransformPtr context_;
    av_tx_fn run_ = nullptr;
};
