// Maps one player's media position onto the master clock: while running, the position advances
// with the clock from an anchor, at the timeline's rate (media seconds per clock second); while
// held, it stays put. Thread-safe.
#pragma once

#include "MasterClock.h"

#include <mutex>
#include <optional>

class Timeline {
public:
    // Position in seconds at the given clock time.
    double position_s(MasterClock::TimePoint now) const;
    bool running() const;
    // Media seconds per clock second.
    double rate() const;
    // The rate, and the position from which it applies (where it stood at the instant the rate
    // was set): the same for every timeline given one rate at one instant.
    struct Rate {
        double rate = 1.0;
        double from_s = 0.0;
    };
    Rate rateSince() const;
    // Clock time at which the position reaches position_s; empty while held.
    std::optional<MasterClock::TimePoint> dueTime(double position_s) const;

    // Starts advancing from the current position at the instant `at`, which may lie ahead: the
    // position stays put until then. Timelines run from one instant stay in step.
    void run(MasterClock::TimePoint at);
    // Holds at the position reached at the instant `at` (where it was, if that is before the
    // instant it was run from).
    void hold(MasterClock::TimePoint at);
    // Moves to position_s; keeps running (anchored at `now`) or held as it was.
    void moveTo(double position_s, MasterClock::TimePoint now);
    // From the instant `at` on the position advances at `rate` (> 0): the position reached then
    // stays where it is, so the position never jumps, and timelines given one instant stay in
    // step. A timeline held, or run from an instant after `at`, just takes the rate.
    void setRate(double rate, MasterClock::TimePoint at);

private:
    // The position at `at` while running; with mutex_ held.
    double runningPosition_s(MasterClock::TimePoint at) const;

    mutable std::mutex mutex_;
    bool running_ = false;                    // guarded by mutex_
    double rate_ = 1.0;                       // guarded by mutex_
    double rate_from_s_ = 0.0;                // guarded by mutex_
    double anchor_position_s_ = 0.0;          // guarded by mutex_
    MasterClock::TimePoint anchor_time_ = {}; // guarded by mutex_
};
