/*
 * Keeps pictures in a deque with their byte total, shared by producer and consumer under one
 * mutex. push() ends a burst by clearing refilling_ once the queue is full; popIf() sets it again
 * at the refill mark and wakes the producer sleeping in waitForRoom(). The consumer peeks first,
 * then pops with the Head it saw.
 */
#include "FrameQueue.h"

FrameQueue::FrameQueue(Limits limits) : limits_(limits) {}

bool FrameQueue::full() const {
    // With min_entries 2, one picture over the budget still leaves room for a second; max_entries
    // holds whatever the bytes.
    return entries_.size() >= limits_.max_entries ||
           (entries_.size() >= limits_.min_entries && bytes_ >= limits_.budget_bytes);
}

FrameQueue::Room FrameQueue::waitForRoom(std::size_t at_most) {
    std::unique_lock lock(mutex_);
    room_.wait(lock, [&] {
        return aborted_ || woken_ || (!full() && refilling_ && entries_.size() < at_most);
    });
    if (aborted_)
        return Room::Aborted;
    if (woken_) {
        // Used up by one wait; a wake sent before the wait began is kept in the flag, not lost.
        woken_ = false;
        return Room::Woken;
    }
    return Room::Free;
}

void FrameQueue::wakeProducer() {
    {
        std::lock_guard lock(mutex_);
        woken_ = true;
    }
    room_.notify_all();
}

bool FrameQueue::push(Entry entry) {
    std::lock_guard lock(mutex_);
    const bool was_empty = entries_.empty();
    bytes_ += entry.bytes;
    entries_.push_back(std::move(entry));
    if (full()) {
        refilling_ = false;
        full_at_ = entries_.size();
    }
    return was_empty;
}

std::optional<FrameQueue::Head> FrameQueue::peek(std::size_t index) const {
    std::lock_guard lock(mutex_);
    if (index >= entries_.size())
        return std::nullopt;
    const Entry& entry = entries_[index];
    return Head{entry.position_s, entry.serial, entry.immediate, entry.key};
}

std::optional<FrameQueue::Entry> FrameQueue::popIf(const Head& expected) {
    std::optional<Entry> taken;
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        if (entries_.empty())
            return std::nullopt;
        const Entry& front = entries_.front();
        if (!(Head{front.position_s, front.serial, front.immediate, front.key} == expected))
            return std::nullopt;
        taken = std::move(entries_.front());
        entries_.pop_front();
        bytes_ -= taken->bytes;
        // Cross-multiplied to stay in whole numbers: with max_entries 10 and refill_at 4, a queue
        // that was full at 5 wakes its producer at 2 left, as 2 * 10 <= 4 * 5.
        if (!refilling_ && entries_.size() * limits_.max_entries <= limits_.refill_at * full_at_) {
            refilling_ = true;
            wake = true;
        }
    }
    if (wake)
        room_.notify_one();
    return taken;
}

void FrameQueue::clearBefore(int serial) {
    dropWhere([serial](const Head& head) { return head.serial < serial; });
}

void FrameQueue::dropWhere(const std::function<bool(const Head&)>& unwanted) {
    // Holds the old entries after the swap, so the dropped pictures are released once the lock is
    // gone.
    std::deque<Entry> kept;
    {
        std::lock_guard lock(mutex_);
        bytes_ = 0;
        for (Entry& entry : entries_)
            if (!unwanted(Head{entry.position_s, entry.serial, entry.immediate})) {
                bytes_ += entry.bytes;
                kept.push_back(std::move(entry));
            }
        entries_.swap(kept);
        refilling_ = true;
    }
}

void FrameQueue::abort() {
    {
        std::lock_guard lock(mutex_);
        aborted_ = true;
    }
    room_.notify_all();
}
