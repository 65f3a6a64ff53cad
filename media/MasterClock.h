// The one steady clock every player presents on, so players started together stay on one frame.
// Thread-safe: it holds no state of its own.
#pragma once

#include <chrono>

class MasterClock {
public:
    using Clock = std::chrono::steady_clock;
    using TimePoint = Clock::time_point;

    static TimePoint now() { return Clock::now(); }

    static double secondsBetween(TimePoint from, TimePoint to) {
        return std::chrono::duration<double>(to - from).count();
    }

    static TimePoint after(TimePoint from, double seconds) {
        return from +
               std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    }
};
