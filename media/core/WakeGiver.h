// The thread that gives the wake-ups of a closed wake batch. Woken once, with a fresh share of
// the processor, it gets through them all before the threads it wakes take over; the thread that
// closed the batch (the UI thread, after a loop over many players) had often used up its share
// and lost the processor to them one by one, so that under load the last players' read threads
// were woken tens of milliseconds after the first. Thread-safe; one per process.
#pragma once

#include "WakeBatch.h"

#include <condition_variable>
#include <mutex>
#include <thread>

class WakeGiver {
public:
    using WakeUps = WakeBatch::WakeUps;

    static WakeGiver& instance();
    ~WakeGiver();
    WakeGiver(const WakeGiver&) = delete;
    WakeGiver& operator=(const WakeGiver&) = delete;

    // Gives the wake-ups in order on the giver's thread and returns once all are given, so that
    // whatever they refer to outlives them. Called on the giver's own thread (a wake-up that
    // closes a batch of its own), it gives them there and then.
    void give(const WakeUps& wake_ups);

private:
    WakeGiver();
    void run();

    std::mutex mutex_;
    std::condition_variable changed_;
    const WakeUps* wake_ups_ = nullptr; // guarded by mutex_: set by give(), cleared once given
    bool stopping_ = false;             // guarded by mutex_
    std::thread thread_;                // last: starts once the rest is ready
};
