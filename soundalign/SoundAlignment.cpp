#include "SoundAlignment.h"

#include "RealTransform.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>

namespace {

template <typename T> ffmpeg::BufferPtr<T> buffer(std::size_t count) {
    auto data = ffmpeg::makeBuffer<T>(count);
    if (!data)
        throw std::bad_alloc();
    return data;
}

// Copies samples [from, from + count) of sound into out, zeros where sound has none.
void copyPadded(std::span<const float> sound, std::ptrdiff_t from, int count, float* out) {
    const auto size = static_cast<std::ptrdiff_t>(sound.size());
    for (int i = 0; i < count; ++i) {
        const std::ptrdiff_t at = from + i;
        out[i] = at >= 0 && at < size ? sound[static_cast<std::size_t>(at)] : 0.0f;
    }
}

} // namespace

SoundAlignment::SoundAlignment(std::span<const float> reference, double max_lag_s) {
    max_lag_ = static_cast<int>(std::lround(std::clamp(max_lag_s, 0.0, kMaxLag_s) * kRate_hz));
    const auto wanted = static_cast<std::size_t>(reference.size()) + 2 * std::size_t(max_lag_) + 1;
    transform_ = static_cast<int>(std::min<std::size_t>(kMaxTransform, std::bit_ceil(wanted)));
    block_ = transform_ - 2 * max_lag_;
    reference_silent_ = rmsOf(reference) < kSilentRms;
    if (reference_silent_)
        return;

    RealTransform forward(transform_, RealTransform::Direction::Forward);
    auto samples = buffer<float>(transform_);
    // Channel blocks starting later than this meet no reference sound at any lag searched.
    const std::size_t blocks = (reference.size() + max_lag_ + block_ - 1) / block_;
    for (std::size_t b = 0; b < blocks; ++b) {
        copyPadded(reference, std::ptrdiff_t(b) * block_ - max_lag_, transform_, samples.get());
        auto spectrum = buffer<AVComplexFloat>(transform_ / 2 + 1);
        forward(spectrum.get(), samples.get());
        segments_.push_back(std::move(spectrum));
    }
}

SoundMatch SoundAlignment::match(std::span<const float> channel) const {
    SoundMatch result;
    if (rmsOf(channel) < kSilentRms) {
        result.verdict = SoundMatch::Verdict::NoSound;
        return result;
    }
    if (reference_silent_)
        return result;

    const int bins = transform_ / 2 + 1;
    RealTransform forward(transform_, RealTransform::Direction::Forward);
    auto samples = buffer<float>(transform_);
    auto spectrum = buffer<AVComplexFloat>(bins);
    // The cross spectrum summed over the blocks: its inverse is the plain cross-correlation of
    // the whole channel with the reference at every lag searched, as no block's sum wraps round.
    auto cross = buffer<AVComplexFloat>(bins);
    std::fill_n(cross.get(), bins, AVComplexFloat{0.0f, 0.0f});
    for (std::size_t b = 0; b < segments_.size() && b * block_ < channel.size(); ++b) {
        std::fill_n(samples.get(), transform_, 0.0f);
        copyPadded(channel, std::ptrdiff_t(b) * block_, block_, samples.get());
        forward(spectrum.get(), samples.get());
        const AVComplexFloat* segment = segments_[b].get();
        for (int k = 0; k < bins; ++k) {
            const AVComplexFloat c = spectrum[k];
            const AVComplexFloat s = segment[k];
            // conj(c) * s: the channel's sound at t matched with the reference's at t + lag.
            cross[k].re += c.re * s.re + c.im * s.im;
            cross[k].im += c.re * s.im - c.im * s.re;
        }
    }

    // Phase transform: every frequency counts alike, only the phases say where the sound agrees.
    // The floor keeps bins with next to nothing in them from being blown up into noise.
    double sum = 0.0;
    for (int k = 0; k < bins; ++k)
        sum += std::hypot(cross[k].re, cross[k].im);
    const double floor = 1e-3 * sum / bins;
    for (int k = 0; k < bins; ++k) {
        const double weight = 1.0 / (std::hypot(cross[k].re, cross[k].im) + floor);
        cross[k].re = static_cast<float>(cross[k].re * weight);
        cross[k].im = static_cast<float>(cross[k].im * weight);
    }
    // Neither the offset of the sound's level nor the frequency at the edge of the band says
    // anything about time.
    cross[0] = cross[bins - 1] = AVComplexFloat{0.0f, 0.0f};
    RealTransform inverse(transform_, RealTransform::Direction::Inverse);
    inverse(samples.get(), cross.get());

    // samples[j] is the correlation at lag j - max_lag_.
    const float* correlation = samples.get();
    const int lags = 2 * max_lag_ + 1;
    const int best =
        static_cast<int>(std::max_element(correlation, correlation + lags) - correlation);
    const int neighbourhood = static_cast<int>(std::lround(kNeighbourhood_s * kRate_hz));
    float other = 0.0f;
    for (int j = 0; j < lags; ++j)
        if (std::abs(j - best) > neighbourhood)
            other = std::max(other, correlation[j]);
    const float peak = correlation[best];
    if (peak <= 0.0f)
        return result;

    double lag = best;
    if (best > 0 && best + 1 < lags) {
        // The vertex of the parabola through the peak and its neighbours.
        const double before = correlation[best - 1];
        const double after = correlation[best + 1];
        const double curve = before - 2.0 * peak + after;
        if (curve < 0.0)
            lag += 0.5 * (before - after) / curve;
    }
    result.offset_s = (lag - max_lag_) / kRate_hz;
    result.confidence = std::clamp(1.0 - double(other) / peak, 0.0, 1.0);
    result.verdict = result.confidence >= kMinConfidence ? SoundMatch::Verdict::Matched
                                                         : SoundMatch::Verdict::NoClearMatch;
    return result;
}

bool SoundAlignment::onlyAboveBand(std::span<const float> samples, double level_rms) {
    return level_rms >= kSilentRms &&
           rmsOf(samples) < std::max(kSilentRms, level_rms * kInBandShare);
}

double SoundAlignment::rmsOf(std::span<const float> samples) {
    if (samples.empty())
        return 0.0;
    double sum = 0.0;
    for (float s : samples)
        sum += double(s) * s;
    return std::sqrt(sum / double(samples.size()));
}
