/*
 * Counts turns and seeks in process-wide variables under one mutex, so the threads of all players
 * meet at the same gate. take() sleeps until a turn is free and no seek holds turns back, or its
 * deadline passes; give() and the last seekEnded() wake the sleepers. held_ is read and set
 * outside the mutex, so a Turn belongs to one thread at a time.
 */
#include "DecodeAheadTurns.h"

#include "UsableCores.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {
using Clock = std::chrono::steady_clock;

std::mutex turns_mutex; // a leaf
std::condition_variable turn_given;
int turns_taken = 0;           // guarded by turns_mutex
int seeks_under_way = 0;       // guarded by turns_mutex
Clock::time_point seeks_since; // guarded by turns_mutex: when seeks_under_way last left 0

bool seeksFirstLocked(Clock::time_point now) {
    return seeks_under_way > 0 && now < seeks_since + DecodeAheadTurns::kSeeksFirstFor;
}
} // namespace

int DecodeAheadTurns::turns() {
    static const int count = std::max(2, UsableCores::count());
    return count;
}

void DecodeAheadTurns::seekBegan() {
    std::lock_guard lock(turns_mutex);
    // Only the step from 0 to 1 starts the time: a seek begun at 100 ms, while one from 0 ms is
    // under way, leaves the hold ending at 150 ms.
    if (seeks_under_way++ == 0)
        seeks_since = Clock::now();
}

void DecodeAheadTurns::seekEnded() {
    bool last = false;
    {
        std::lock_guard lock(turns_mutex);
        last = --seeks_under_way == 0;
    }
    if (last)
        turn_given.notify_all();
}

int DecodeAheadTurns::seeksUnderWay() {
    std::lock_guard lock(turns_mutex);
    return seeks_under_way;
}

bool DecodeAheadTurns::seeksFirst() {
    std::lock_guard lock(turns_mutex);
    return seeksFirstLocked(Clock::now());
}

bool DecodeAheadTurns::Turn::take(std::chrono::milliseconds wait) {
    if (held_)
        return true;
    const Clock::time_point deadline = Clock::now() + wait;
    std::unique_lock lock(turns_mutex);
    for (;;) {
        const Clock::time_point now = Clock::now();
        const bool seeks_first = seeksFirstLocked(now);
        if (turns_taken < turns() && !seeks_first)
            break;
        // Tested after the check for a free turn, so a wait of zero still takes one that is there.
        if (now >= deadline)
            return false;
        // The seeks' time running out is a change nobody announces.
        turn_given.wait_until(lock, seeks_first ? std::min(deadline, seeks_since + kSeeksFirstFor)
                                                : deadline);
    }
    ++turns_taken;
    held_ = true;
    return true;
}

void DecodeAheadTurns::Turn::give() {
    if (!held_)
        return;
    held_ = false;
    {
        std::lock_guard lock(turns_mutex);
        --turns_taken;
    }
    turn_given.notify_one();
}
