/*
 * Simulates time for timers: each one enters itself in the loop's list when built and leaves it
 * when destroyed, while advance repeatedly picks the earliest due, sets the clock to its due time
 * and runs its handler. Posted events run between firings. The caller owns the timers and must
 * release them before the loop, and not from their own handlers; breaking either rule aborts the
 * process.
 */
#include "ManualEventLoop.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

class ManualEventLoop::Timer : public GridTimer {
public:
    Timer(ManualEventLoop& loop, Handler handler, bool single_shot)
        : loop_(loop), handler_(std::move(handler)), single_shot_(single_shot) {
        loop_.timers_.push_back(this);
    }
    ~Timer() override {
        if (firing_) {
            // Whatever runs the handler next touches freed memory: make that a plain failure.
            std::fputs("a timer was released from inside its own handler\n", stderr);
            std::abort();
        }
        std::erase(loop_.timers_, this);
    }

    void start(int interval_ms) override {
        interval_ms_ = interval_ms;
        active_ = true;
        due_ = loop_.elapsed_ + std::chrono::milliseconds(interval_ms);
    }
    void stop() override { active_ = false; }
    bool isActive() const override { return active_; }
    int interval() const override { return interval_ms_; }

    MasterClock::Clock::duration due() const { return due_; }

    void fire() {
        // Settled before the handler runs, so a start or stop made inside it holds. A repeating
        // timer counts from its last due time: started at 0 with 40 ms, it is due at 40, 80 and
        // 120.
        if (single_shot_)
            active_ = false;
        else
            due_ += std::chrono::milliseconds(interval_ms_);
        firing_ = true;
        handler_(*this);
        firing_ = false;
    }

private:
    ManualEventLoop& loop_;
    Handler handler_;
    bool single_shot_;
    bool active_ = false;
    bool firing_ = false;
    int interval_ms_ = 0;
    MasterClock::Clock::duration due_{};
};

ManualEventLoop::ManualEventLoop() = default;

ManualEventLoop::~ManualEventLoop() {
    if (!timers_.empty()) {
        std::fputs("a timer outlived the loop that drives it\n", stderr);
        std::abort();
    }
}

std::unique_ptr<GridTimer> ManualEventLoop::createRepeating(Handler handler) {
    return std::make_unique<Timer>(*this, std::move(handler), false);
}

std::unique_ptr<GridTimer> ManualEventLoop::createOneShot(Handler handler) {
    return std::make_unique<Timer>(*this, std::move(handler), true);
}

double ManualEventLoop::elapsedMs() const {
    return std::chrono::duration<double, std::milli>(elapsed_).count();
}

void ManualEventLoop::post(std::function<void()> event) {
    events_.push_back(std::move(event));
}

void ManualEventLoop::processEvents() {
    while (!events_.empty()) {
        // Taken off the queue first, so an event that itself calls processEvents is not run twice.
        std::function<void()> event = std::move(events_.front());
        events_.pop_front();
        event();
    }
}

void ManualEventLoop::advance(double ms) {
    const auto end = elapsed_ + std::chrono::duration_cast<MasterClock::Clock::duration>(
                                    std::chrono::duration<double, std::milli>(ms));
    for (;;) {
        processEvents();
        Timer* next = nullptr;
        // Searched afresh after each firing, since handlers may start, stop, create or release
        // timers. On equal due times the strict comparison keeps the one created first.
        for (Timer* timer : timers_)
            if (timer->isActive() && timer->due() <= end && (!next || timer->due() < next->due()))
                next = timer;
        if (!next)
            break;
        elapsed_ = std::max(elapsed_, next->due());
        next->fire();
    }
    elapsed_ = end;
    // These events see the final time; a timer they start waits for the next advance, even at 0
    // ms.
    processEvents();
}

int ManualEventLoop::activeTimers() const {
    return static_cast<int>(
        std::count_if(timers_.begin(), timers_.end(), [](Timer* t) { return t->isActive(); }));
}
