#include "StepRules.h"

#include "TimingRules.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace stepping {

namespace {
using Job = PlaybackControls::Job;
constexpr double kForever = std::numeric_limits<double>::infinity();

bool inRange(const Job& job, double position_s) {
    return timing::atOrBefore(job.from_s, position_s) &&
           !timing::atOrBefore(job.until_s, position_s);
}
} // namespace

bool covers(double start_s, std::optional<double> end_s, double position_s) {
    if (!timing::atOrBefore(start_s, position_s))
        return false;
    if (std::abs(start_s - position_s) <= timing::kSameInstantSeconds)
        return true;
    return end_s && !timing::atOrBefore(*end_s, position_s);
}

std::optional<Job> nextJob(const Coverage& coverage, double position_s, double frame_duration_s,
                           std::optional<Job> current, std::optional<double> current_reached_s) {
    const std::size_t capacity = std::max<std::size_t>(coverage.capacity, 8);
    const double half_s = static_cast<double>(capacity / 2) * frame_duration_s;
    const bool stepping = current && current->kind == Job::Kind::Fill;
    if (!coverage.covered) {
        // A job that is on its way through the position stores its picture when it gets there.
        // Before its first picture that is sure only when it reads from at or before the
        // position: reading starts at the key frame before its seek_s, which may be the frame at
        // seek_s itself (every frame a key frame), after the position.
        if (stepping && inRange(*current, position_s) &&
            timing::atOrBefore(current_reached_s.value_or(current->seek_s), position_s))
            return std::nullopt;
        // Read from the key frame before the position, not the one before the stretch stored:
        // that may lie a whole stretch between key frames further back, all decoded before the
        // picture wanted.
        return Job{.kind = Job::Kind::Fill,
                   .seek_s = position_s,
                   .from_s = std::max(0.0, position_s - half_s),
                   .until_s = kForever};
    }
    const std::size_t quarter = capacity / 4;
    if (coverage.before < quarter && coverage.window_start_s > timing::kSameInstantSeconds) {
        const double from_s = std::max(0.0, coverage.window_start_s - half_s);
        const Job back{.kind = Job::Kind::Fill,
                       .seek_s = from_s,
                       .from_s = from_s,
                       .until_s = coverage.window_start_s};
        if (stepping && std::abs(current->until_s - back.until_s) <= timing::kSameInstantSeconds)
            return std::nullopt;
        return back;
    }
    if (coverage.after < quarter && std::isfinite(coverage.window_end_s)) {
        if (stepping && std::isinf(current->until_s) &&
            timing::atOrBefore(current->from_s, coverage.window_end_s))
            return std::nullopt;
        return Job{.kind = Job::Kind::Fill,
                   .seek_s = coverage.window_end_s,
                   .from_s = coverage.window_end_s,
                   .until_s = kForever};
    }
    return std::nullopt;
}

} // namespace stepping
