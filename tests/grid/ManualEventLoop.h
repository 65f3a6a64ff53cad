// A message loop the test drives by hand: a clock that moves only when told, timers that fire
// when the clock passes them, and queued events handed out whenever the loop is idle.
// Single-threaded (not thread-safe).
#pragma once

#include "GridTimerSource.h"

#include <chrono>
#include <deque>
#include <functional>
#include <vector>

class ManualEventLoop : public GridTimerSource {
public:
    ManualEventLoop();
    ~ManualEventLoop() override;

    std::unique_ptr<GridTimer> createRepeating(Handler handler) override;
    std::unique_ptr<GridTimer> createOneShot(Handler handler) override;
    MasterClock::TimePoint now() const override { return epoch_ + elapsed_; }

    // Milliseconds since the loop was made.
    double elapsedMs() const;
    // Queues an event; it runs the next time the loop is idle.
    void post(std::function<void()> event);
    // Runs the queued events, including those they queue.
    void processEvents();
    // Moves the clock on by ms. Each timer that falls due on the way fires at its own time, in
    // time order, with the queued events handed out before it and at the end.
    void advance(double ms);
    // Timers that are started, of either kind.
    int activeTimers() const;

private:
    class Timer;
    friend class Timer;

    const MasterClock::TimePoint epoch_ = MasterClock::now();
    MasterClock::Clock::duration elapsed_{};
    std::vector<Timer*> timers_; // every live timer, in creation order
    std::deque<std::function<void()>> events_;
};
