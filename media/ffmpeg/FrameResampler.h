// Converts decoded sound frames into one output format with FFmpeg's resampler, made afresh
// whenever the frames' own format changes. Not thread-safe: one thread at a time.
#pragma once

#include "FfmpegPtr.h"

#include <string>

class FrameResampler {
public:
    FrameResampler(int channels, AVSampleFormat format, int rate_hz);
    ~FrameResampler();
    FrameResampler(const FrameResampler&) = delete;
    FrameResampler& operator=(const FrameResampler&) = delete;

    // The resampler for frame's format; null when none can be made for it. failure says why when
    // it was just tried, and stays untouched for the frames after, which would fail alike.
    SwrContext* forFrame(const AVFrame& frame, std::string& failure);
    // The resampler of the last frame's format, null when there is none.
    SwrContext* current() const { return resampler_.get(); }

private:
    const int channels_;
    const AVSampleFormat format_;
    const int rate_hz_;
    // The resampler and the input it was made for (or failed to be made for, when it is null).
    ffmpeg::ResamplerPtr resampler_;
    AVChannelLayout input_layout_{};
    int input_format_ = -1;
    int input_rate_ = 0;
};
