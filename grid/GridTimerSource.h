// Where the screen grid gets its timers and its clock: real timers in the application, timers the
// test fires by hand in tests. Used on the UI thread only (not thread-safe).
#pragma once

#include "GridTimer.h"
#include "MasterClock.h"

#include <functional>
#include <memory>

class GridTimerSource {
public:
    // Receives the timer that fired. It may release that timer only after returning.
    using Handler = std::function<void(GridTimer& sender)>;

    virtual ~GridTimerSource() = default;

    // A repeating timer for polling; not started.
    virtual std::unique_ptr<GridTimer> createRepeating(Handler handler) = 0;
    // A timer that fires once, to the millisecond; not started.
    virtual std::unique_ptr<GridTimer> createOneShot(Handler handler) = 0;
    // The clock the players run on.
    virtual MasterClock::TimePoint now() const = 0;
};
