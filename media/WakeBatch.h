// Holds back the wake-ups of playback threads that one thread asks for while a batch is open on
// it, and gives them all when the batch closes: a loop that seeks or pauses many players then
// runs to its end before their threads, each woken by the call before, take the processor from
// it one by one. Not thread-safe: a batch lives on the stack of the thread whose wake-ups it holds.
#pragma once

#include <functional>
#include <utility>
#include <vector>

class WakeBatch {
public:
    // The wake-ups held, each with its owner, in the order first asked for.
    using WakeUps = std::vector<std::pair<const void*, std::function<void()>>>;

    // Opens a batch on this thread; one opened while another is open adds to that one.
    WakeBatch();
    // Gives the wake-ups held, in the order they were first asked for, on the WakeGiver's
    // thread; returns once they are given.
    ~WakeBatch();
    WakeBatch(const WakeBatch&) = delete;
    WakeBatch& operator=(const WakeBatch&) = delete;

    // Calls wake_up now or, while a batch is open on this thread, when it closes: once for each
    // owner, however often it asked.
    static void wake(const void* owner, std::function<void()> wake_up);
    // The owner is going: a wake-up this thread's batch holds for it is dropped.
    static void forget(const void* owner);

private:
    bool outermost_ = false;
    WakeUps held_;
};
