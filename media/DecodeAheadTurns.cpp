/*
 * Shares a process-wide number of turns: take() waits up to a time limit for a free one, and
 * give() returns it and wakes one waiter.
 */
#include "DecodeAheadTurns.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {
std::mutex turns_mutex; // a leaf
std::condition_variable turn_given;
int turns_taken = 0; // guarded by turns_mutex
} // namespace

int DecodeAheadTurns::turns() {
    // hardware_concurrency() may answer 0 when the count is unknown, hence the floor of two.
    static const int count = std::max(2, static_cast<int>(std::thread::hardware_concurrency()));
    return count;
}

bool DecodeAheadTurns::Turn::take(std::chrono::milliseconds wait) {
    if (held_)
        return true;
    std::unique_lock lock(turns_mutex);
    if (!turn_given.wait_for(lock, wait, [] { return turns_taken < turns(); }))
        return false;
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
