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
    const double rate = rateOr25(frame_rate_hz);
    return std::max(0L, static_cast<long>(std::floor(
                            (position_s - first_s + timing::kSameInstantSeconds) * rate)));
}

std::optional<double> stepTarget(double position_s, int frames, double frame_rate_hz,
                                 double first_s, double duration_s) {
    const double rate = rateOr25(frame_rate_hz);
    const long last = static_cast<long>(std::ceil((duration_s - first_s) * rate - 1e-6)) - 1;
    const long frame = frameAt(position_s, rate, first_s) + frames;
    if (frame < 0 || frame > last)
        return std::nullopt;
    return first_s + static_cast<double>(frame) / rate;
}

} // namespace stepping
