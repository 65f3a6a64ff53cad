// The one steady clock every player presents on, so players started together stay on one frame,
// and the source an engine reads it through, which tests replace with a clock they step by hand.
// Thread-safe: the clock holds no state of its own; sources must be thread-safe.
#pragma once

#include <chrono>
#include <memory>

class MasterClock {
public:
    using Clock = std::chrono::steady_clock;
    using TimePoint = Clock::time_point;

    // Where an engine reads the time.
    class Source {
    public:
        virtual ~Source() = default;
        virtual TimePoint now() const = 0;
    };
    // The steady clock itself, shared.
    static std::shared_ptr<const Source> steady();

    static TimePoint now() { return Clock::now(); }

    static double secondsBetween(TimePoint from, TimePoint to) {
        return std::chrono::duration<double>(to - from).count();
    }

    static TimePoint after(TimePoint from, double seconds) {
        return from +
               std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    }
};
