/*
 * Each frame feeds two resamplers: one brings it to rate_hz for samples_, the other makes it mono
 * at the first frame's rate, for the sum of squares behind levelRms. add pads samples_ up to the
 * frame's time, then measures and converts. The calls belong in the order add, finish, take:
 * finish appends what the first resampler still holds, and take gives samples_ away.
 */
#include "SoundCollector.h"

#include "FfmpegError.h"
#include "MediaTime.h"

#include <algorithm>
#include <cmath>

SoundCollector::SoundCollector(int rate_hz, std::size_t limit, double start_s, AVRational time_base)
    : rate_hz_(rate_hz), limit_(limit), start_s_(start_s), time_base_(time_base),
      resampler_(1, AV_SAMPLE_FMT_FLT, rate_hz) {
    samples_.reserve(limit);
}

bool SoundCollector::add(const AVFrame& frame) {
    std::string failure;
    if (!resampler_.forFrame(frame, failure)) {
        problem_ = "sound cannot be converted: " + failure;
        return false;
    }
    const std::int64_t ts = ffmpeg::timestampOf(frame);
    std::size_t skip = 0;
    if (ts != AV_NOPTS_VALUE) {
        // The frame's place counted in output samples: at 2000 Hz a frame 1.5 s after the start
        // belongs at 3000.
        const auto at = std::llround(ffmpeg::secondsOf(ts, time_base_, start_s_) * rate_hz_);
        // A gap (or sound starting late) is silence; a few samples either way are the
        // resampler's rounding, and sound from before the start is dropped.
        const auto size = static_cast<long long>(samples_.size());
        // The tolerance is 10 ms. At 2000 Hz with 1000 samples held, a frame at 1020 is simply
        // appended, while one at 1021 first gets 21 zeros.
        if (at > size + rate_hz_ / 100)
            samples_.resize(std::min<std::size_t>(limit_, static_cast<std::size_t>(at)));
        else if (at < 0 && size == 0)
            skip = static_cast<std::size_t>(-at);
    }
    measure(frame);
    return convert(frame.extended_data, frame.nb_samples, skip);
}

void SoundCollector::measure(const AVFrame& frame) {
    // The rate stays that of the first frame, so later frames at another rate are brought to it
    // and weigh in the sum by their duration.
    if (!level_resampler_)
        level_resampler_.emplace(1, AV_SAMPLE_FMT_FLT, frame.sample_rate);
    std::string failure;
    SwrContext* resampler = level_resampler_->forFrame(frame, failure);
    if (!resampler)
        return; // the frame cannot be converted at all: add says why
    const int capacity = swr_get_out_samples(resampler, frame.nb_samples);
    if (capacity <= 0)
        return;
    level_samples_.resize(static_cast<std::size_t>(capacity));
    auto* out = reinterpret_cast<std::uint8_t*>(level_samples_.data());
    const int converted =
        swr_convert(resampler, &out, capacity,
                    const_cast<const std::uint8_t**>(frame.extended_data), frame.nb_samples);
    for (int i = 0; i < converted; ++i)
        level_sum_ += double(level_samples_[static_cast<std::size_t>(i)]) *
                      level_samples_[static_cast<std::size_t>(i)];
    // A failed conversion is negative: the loop above does not run and nothing is counted.
    level_count_ += static_cast<std::size_t>(std::max(converted, 0));
}

double SoundCollector::levelRms() const {
    return level_count_ > 0 ? std::sqrt(level_sum_ / double(level_count_)) : 0.0;
}

void SoundCollector::finish() {
    if (resampler_.current())
        convert(nullptr, 0, 0);
}

std::vector<float> SoundCollector::take() {
    // Whole frames are appended, so the last one may have run past the limit.
    samples_.resize(std::min(samples_.size(), limit_));
    return std::move(samples_);
}

bool SoundCollector::convert(const std::uint8_t* const* in, int count, std::size_t skip) {
    const int capacity = swr_get_out_samples(resampler_.current(), count);
    if (capacity <= 0)
        return true;
    const std::size_t at = samples_.size();
    // The capacity is an upper bound: the tail is grown to it, written in place, then cut to what
    // was converted.
    samples_.resize(at + static_cast<std::size_t>(capacity));
    auto* out = reinterpret_cast<std::uint8_t*>(samples_.data() + at);
    const int converted = swr_convert(resampler_.current(), &out, capacity,
                                      const_cast<const std::uint8_t**>(in), count);
    if (converted < 0) {
        samples_.resize(at);
        problem_ = "sound cannot be converted: " + ffmpeg::errorText(converted);
        return false;
    }
    samples_.resize(at + static_cast<std::size_t>(converted));
    // A frame may lie wholly before the start: with skip 500 and 100 samples converted, all 100
    // go, samples_ stays empty and the next frame is again tested for a negative place.
    const auto dropped = static_cast<std::ptrdiff_t>(std::min<std::size_t>(skip, converted));
    samples_.erase(samples_.begin() + static_cast<std::ptrdiff_t>(at),
                   samples_.begin() + static_cast<std::ptrdiff_t>(at) + dropped);
    return true;
}
