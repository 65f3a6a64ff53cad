/*
 * Records the sink's monitor between start() and stop(), then looks for silence in the samples.
 * The recording is cut into short windows, each reduced to its root mean square level, and
 * neighbouring windows below a threshold taken from the median join into one gap. stop() gives a
 * result only after a start() that succeeded.
 */
#include "SoundGapMeter.h"

#include "BenchFigures.h"
#include "SoundServer.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kWindowSamples = SinkRecorder::kRateHz / 200;
// Worked back from the whole number of samples, since the division may round down: 44100 Hz would
// give 220 samples, or 4.99 ms.
constexpr double kWindowMs = 1000.0 * kWindowSamples / SinkRecorder::kRateHz;
// A window this much quieter than the median is silence: the tone's level is steady, and the
// decoder's own ripple stays far above it.
constexpr double kSilentShare = 0.2;
// Quieter than this is silence whatever the median: a recording of nothing is one long gap.
constexpr double kSilentLevel = 0.005;

} // namespace

SoundGapMeter::SoundGapMeter(const std::string& address)
    : recorder_(address, std::string(SoundServer::kSink) + ".monitor") {}

bool SoundGapMeter::start() {
    if (!recorder_.connected()) {
        error_ = recorder_.error();
        return false;
    }
    listening_ = recorder_.start();
    if (!listening_)
        error_ = recorder_.error().empty() ? "no sound reached the sink" : recorder_.error();
    return listening_;
}

std::optional<SoundGapMeter::Gaps> SoundGapMeter::stop() {
    if (!listening_)
        return std::nullopt;
    listening_ = false;
    const std::vector<float> samples = recorder_.stop().samples;
    if (!recorder_.error().empty()) {
        error_ = recorder_.error();
        return std::nullopt;
    }
    return gapsIn(samples);
}

SoundGapMeter::Gaps SoundGapMeter::gapsIn(const std::vector<float>& samples) {
    std::vector<double> levels;
    // A tail shorter than a window is not judged, though heard_s includes it.
    for (std::size_t at = 0; at + kWindowSamples <= samples.size(); at += kWindowSamples) {
        double sum = 0.0;
        for (std::size_t k = at; k < at + kWindowSamples; ++k)
            sum += double(samples[k]) * double(samples[k]);
        levels.push_back(std::sqrt(sum / kWindowSamples));
    }
    Gaps gaps;
    gaps.heard_s = double(samples.size()) / SinkRecorder::kRateHz;
    // A median of 0.3 puts the limit at 0.06; a median of 0 leaves it at 0.005.
    const double silent = std::max(kSilentLevel, kSilentShare * benchsupport::median(levels));
    double run_ms = 0.0;
    const auto endRun = [&] {
        // Loud windows in a row end no run, so they add no gap.
        if (run_ms <= 0.0)
            return;
        ++gaps.count;
        gaps.total_ms += run_ms;
        gaps.longest_ms = std::max(gaps.longest_ms, run_ms);
        run_ms = 0.0;
    };
    for (const double level : levels) {
        if (level < silent)
            run_ms += kWindowMs;
        else
            endRun();
    }
    // A gap lasting to the end of the recording has no loud window after it to close it.
    endRun();
    return gaps;
}
