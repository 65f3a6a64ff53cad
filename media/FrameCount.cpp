/*
 * Converts between positions and frame numbers, either by a constant rate or by a list of the
 * pictures' start times. stepFrom() picks between the two.
 */
#include "FrameCount.h"

#include "TimingRules.h"

#include <algorithm>
#include <cmath>

namespace stepping {

namespace {
double rateOr25(double frame_rate_hz) {
    return frame_rate_hz > 0.0 ? frame_rate_hz : 25.0;
}
} // namespace

long frameAt(double position_s, double frame_rate_hz, double first_s) {
    // The tolerance is added before rounding down, so a position a rounding error short of a
    // frame's start still counts as that frame.
    const double rate = rateOr25(frame_rate_hz);
    return std::max(0L, static_cast<long>(std::floor(
                            (position_s - first_s + timing::kSameInstantSeconds) * rate)));
}

std::optional<double> stepTarget(double position_s, int frames, double frame_rate_hz,
                                 double first_s, double duration_s) {
    const double rate = rateOr25(frame_rate_hz);
    // Ten seconds at 25 Hz give 250 frames, so the last is 249; the 1e-6 keeps a rounding error
    // above 250 from adding another.
    const long last = static_cast<long>(std::ceil((duration_s - first_s) * rate - 1e-6)) - 1;
    const long frame = frameAt(position_s, rate, first_s) + frames;
    if (frame < 0 || frame > last)
        return std::nullopt;
    return first_s + static_cast<double>(frame) / rate;
}

std::optional<Frame> stepAmong(const std::vector<double>& starts_s, double position_s, int frames) {
    const auto after = std::upper_bound(starts_s.begin(), starts_s.end(),
                                        position_s + timing::kSameInstantSeconds);
    // With starts 0, 1 and 2 and position 1.5, the picture shown has index 1, and a step of 1
    // lands on 2.
    const long target = std::max<long>(0, static_cast<long>(after - starts_s.begin()) - 1) + frames;
    if (target < 0 || target >= static_cast<long>(starts_s.size()))
        return std::nullopt;
    return Frame{starts_s[static_cast<std::size_t>(target)], target};
}

std::optional<Frame> stepFrom(const StampedStep& stamped, double position_s, int frames,
                              double frame_rate_hz, double first_s, double duration_s) {
    // Known stamps without a landing mean past either end, so the rate is not tried.
    if (stamped.known)
        return stamped.landing;
    const std::optional<double> target =
        stepTarget(position_s, frames, frame_rate_hz, first_s, duration_s);
    if (!target)
        return std::nullopt;
    return Frame{*target, frameAt(*target, frame_rate_hz, first_s)};
}

} // namespace stepping
