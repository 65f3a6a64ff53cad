// A clock for the engine that only moves when a test steps it, so that timing is exact rather
// than a window of wall-clock time. Thread-safe.
#pragma once

#include "MasterClock.h"

#include <atomic>

class ManualClock : public MasterClock::Source {
public:
    explicit ManualClock(MasterClock::TimePoint start = MasterClock::now()) : now_(start) {}

    MasterClock::TimePoint now() const override { return now_.load(); }
    void advance(double seconds) { now_.store(MasterClock::after(now_.load(), seconds)); }

private:
    std::atomic<MasterClock::TimePoint> now_;
};
