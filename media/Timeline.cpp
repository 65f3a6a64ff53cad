/*
 * Keeps a media position as an anchor, a position paired with a clock time, under one lock. While
 * running, the position grows from the anchor with the clock; on hold it stands still.
 */
#include "Timeline.h"

#include <algorithm>

double Timeline::position_s(MasterClock::TimePoint now) const {
    std::lock_guard lock(mutex_);
    if (!running_)
        return anchor_position_s_;
    // A start time still ahead counts as zero elapsed: anchored at 10 s, this reads 10 until then.
    return anchor_position_s_ + std::max(0.0, MasterClock::secondsBetween(anchor_time_, now));
}

bool Timeline::running() const {
    std::lock_guard lock(mutex_);
    return running_;
}

std::optional<MasterClock::TimePoint> Timeline::dueTime(double position_s) const {
    std::lock_guard lock(mutex_);
    if (!running_)
        return std::nullopt;
    return MasterClock::after(anchor_time_, position_s - anchor_position_s_);
}

void Timeline::run(MasterClock::TimePoint at) {
    std::lock_guard lock(mutex_);
    if (running_)
        return;
    running_ = true;
    anchor_time_ = at;
}

void Timeline::hold(MasterClock::TimePoint at) {
    std::lock_guard lock(mutex_);
    if (!running_)
        return;
    anchor_position_s_ += std::max(0.0, MasterClock::secondsBetween(anchor_time_, at));
    running_ = false;
}

void Timeline::moveTo(double position_s, MasterClock::TimePoint now) {
    std::lock_guard lock(mutex_);
    anchor_position_s_ = position_s;
    // On hold this time goes unused, since run() replaces it.
    anchor_time_ = now;
}
