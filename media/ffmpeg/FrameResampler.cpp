/*
 * Keeps one resampler together with the sample format, rate and channel layout it was made for,
 * and replaces it when a frame differs in any of them. The input is noted before the attempt, so
 * after a failure later frames alike get the null resampler back without another try.
 */
#include "FrameResampler.h"

#include "FfmpegError.h"

FrameResampler::FrameResampler(int channels, AVSampleFormat format, int rate_hz)
    : channels_(channels), format_(format), rate_hz_(rate_hz) {}

FrameResampler::~FrameResampler() {
    av_channel_layout_uninit(&input_layout_);
}

SwrContext* FrameResampler::forFrame(const AVFrame& frame, std::string& failure) {
    if (input_format_ == frame.format && input_rate_ == frame.sample_rate &&
        av_channel_layout_compare(&input_layout_, &frame.ch_layout) == 0)
        return resampler_.get();
    // Samples still buffered in the old resampler are lost here; a caller who wants them drains
    // current() first.
    resampler_.reset();
    input_format_ = frame.format;
    input_rate_ = frame.sample_rate;
    av_channel_layout_uninit(&input_layout_);
    av_channel_layout_copy(&input_layout_, &frame.ch_layout);

    AVChannelLayout out_layout{};
    av_channel_layout_default(&out_layout, channels_);
    SwrContext* raw = nullptr;
    // The in layout is only read; this FFmpeg version just lacks the const.
    int rc = swr_alloc_set_opts2(
        &raw, &out_layout, format_, rate_hz_, const_cast<AVChannelLayout*>(&frame.ch_layout),
        static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0, nullptr);
    // Owned before the check, so a context that swr_init refuses is freed on return.
    ffmpeg::ResamplerPtr resampler(raw);
    av_channel_layout_uninit(&out_layout);
    if (rc < 0 || (rc = swr_init(resampler.get())) < 0) {
        failure = ffmpeg::errorText(rc);
        return nullptr;
    }
    resampler_ = std::move(resampler);
    return resampler_.get();
}
