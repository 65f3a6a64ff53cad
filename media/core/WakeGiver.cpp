#include "WakeGiver.h"

#include "ThreadName.h"

namespace {
thread_local bool on_giver_thread = false;
}

WakeGiver& WakeGiver::instance() {
    static WakeGiver giver;
    return giver;
}

WakeGiver::WakeGiver() : thread_(&WakeGiver::run, this) {}

WakeGiver::~WakeGiver() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void WakeGiver::give(const WakeUps& wake_ups) {
    if (on_giver_thread) {
        for (const auto& [owner, wake_up] : wake_ups)
            wake_up();
        return;
    }
    std::unique_lock lock(mutex_);
    // Another thread's batch may be being given: this one waits its turn.
    changed_.wait(lock, [this] { return wake_ups_ == nullptr; });
    wake_ups_ = &wake_ups;
    changed_.notify_all();
    changed_.wait(lock, [&] { return wake_ups_ != &wake_ups; });
}

void WakeGiver::run() {
    ThreadName::setCurrent("tl-wake");
    on_giver_thread = true;
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || wake_ups_ != nullptr; });
        if (!wake_ups_)
            return; // stopping, with nothing left to give
        // Given under the lock: nothing a wake-up does comes back here (see give()).
        for (const auto& [owner, wake_up] : *wake_ups_)
            wake_up();
        wake_ups_ = nullptr;
        changed_.notify_all();
    }
}
