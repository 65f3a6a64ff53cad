/*
 * Keeps the position as a straight line through an anchor, with rate_ as its slope. Queries
 * evaluate or invert that line, and changes move the anchor, all under one mutex.
 */
#include "Timeline.h"

#include <algorithm>

double Timeline::runningPosition_s(MasterClock::TimePoint at) const {
    // Anchored at 10 s with rate 2, three clock seconds later this gives 16 s.
    return anchor_position_s_ +
           rate_ * std::max(0.0, MasterClock::secondsBetween(anchor_time_, at));
}

double Timeline::position_s(MasterClock::TimePoint now) const {
    std::lock_guard lock(mutex_);
    return running_ ? runningPosition_s(now) : anchor_position_s_;
}

bool Timeline::running() const {
    std::lock_guard lock(mutex_);
    return running_;
}

double Timeline::rate() const {
    std::lock_guard lock(mutex_);
    return rate_;
}

Timeline::Rate Timeline::rateSince() const {
    std::lock_guard lock(mutex_);
    return {rate_, rate_from_s_};
}

std::optional<MasterClock::TimePoint> Timeline::dueTime(double position_s) const {
    std::lock_guard lock(mutex_);
    if (!running_)
        return std::nullopt;
    // The inverse of runningPosition_s(): from anchor 10 s at rate 2, position 16 s is due 3 s
    // after anchor_time_.
    return MasterClock::after(anchor_time_, (position_s - anchor_position_s_) / rate_);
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
    anchor_position_s_ = runningPosition_s(at);
    running_ = false;
}

void Timeline::moveTo(double position_s, MasterClock::TimePoint now) {
    std::lock_guard lock(mutex_);
    anchor_position_s_ = position_s;
    anchor_time_ = now;
}

void Timeline::setRate(double rate, MasterClock::TimePoint at) {
    std::lock_guard lock(mutex_);
    // Without a new anchor the time already run would count at the new rate: 10 s run at rate 1
    // would jump to 20 s on a change to 2.
    if (running_ && at > anchor_time_) {
        anchor_position_s_ = runningPosition_s(at);
        anchor_time_ = at;
    }
    rate_ = rate;
    rate_from_s_ = anchor_position_s_;
}
