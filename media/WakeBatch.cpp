/*
 * The outermost batch on a thread registers itself in a thread-local pointer, through which wake()
 * and forget() find it; nested batches hold nothing and close without effect.
 */
#include "WakeBatch.h"

#include "WakeGiver.h"

#include <algorithm>

namespace {
thread_local WakeBatch* open_batch = nullptr;
}

WakeBatch::WakeBatch() {
    if (!open_batch) {
        open_batch = this;
        outermost_ = true;
    }
}

WakeBatch::~WakeBatch() {
    if (!outermost_)
        return;
    // Closed first: a wake-up that asks for another one gets it at once.
    open_batch = nullptr;
    if (!held_.empty())
        WakeGiver::instance().give(held_);
}

void WakeBatch::wake(const void* owner, std::function<void()> wake_up) {
    if (!open_batch) {
        wake_up();
        return;
    }
    auto& held = open_batch->held_;
    // The first wake-up of an owner is kept: a later one is discarded, even if it is a different
    // function.
    if (std::none_of(held.begin(), held.end(), [&](const auto& h) { return h.first == owner; }))
        held.emplace_back(owner, std::move(wake_up));
}

void WakeBatch::forget(const void* owner) {
    if (!open_batch)
        return;
    std::erase_if(open_batch->held_, [&](const auto& h) { return h.first == owner; });
}
