/*
 * Hands packets over first in, first out: put appends and wakes one taker, take sleeps until there
 * is a packet or a flag to report. The byte total changes under the same lock as the items, so
 * both always agree. An abort is final, while a wake is used up by the take that reports it.
 */
#include "PacketQueue.h"

#include "MediaTime.h"

PacketQueue::PacketQueue(std::function<void(int left)> on_take) : on_take_(std::move(on_take)) {}

void PacketQueue::put(ffmpeg::PacketPtr packet, int serial) {
    {
        std::lock_guard lock(mutex_);
        if (aborted_)
            return;
        // An end marker adds no bytes, yet it is an item and counts in count() and in what
        // on_take_ is told.
        bytes_ += packet ? packet->size : 0;
        items_.push_back(Item{std::move(packet), serial});
    }
    available_.notify_one();
}

PacketQueue::Taken PacketQueue::take(Item& item) {
    int left = 0;
    {
        std::unique_lock lock(mutex_);
        // The flags are tested under the lock before sleeping, so a wake or an abort that came
        // before this take is not missed.
        available_.wait(lock, [this] { return aborted_ || woken_ || !items_.empty(); });
        if (aborted_)
            return Taken::Aborted;
        // Reported ahead of queued packets and with item left untouched; several wakes before one
        // take give a single Woken.
        if (woken_) {
            woken_ = false;
            return Taken::Woken;
        }
        item = std::move(items_.front());
        items_.pop_front();
        bytes_ -= item.packet ? item.packet->size : 0;
        left = static_cast<int>(items_.size());
    }
    if (on_take_)
        on_take_(left);
    return Taken::Item;
}

void PacketQueue::wake() {
    {
        std::lock_guard lock(mutex_);
        woken_ = true;
    }
    available_.notify_all();
}

void PacketQueue::clear() {
    // Declared outside the locked block, so the packets are freed after the lock is released and
    // hold up neither reader nor taker.
    std::deque<Item> dropped;
    {
        std::lock_guard lock(mutex_);
        dropped.swap(items_);
        bytes_ = 0;
    }
}

void PacketQueue::dropOldestWhile(
    const std::function<bool(const AVPacket& packet, const AVPacket* next)>& passed) {
    // Declared before the lock and so destroyed after it. passed itself runs under the lock and
    // must not call back into this queue.
    std::deque<Item> dropped;
    std::lock_guard lock(mutex_);
    const auto next = [this]() -> const AVPacket* {
        return items_.size() > 1 ? items_[1].packet.get() : nullptr;
    };
    // An end marker at the front stops the dropping, so the taker still learns of the end. One in
    // second place is shown to passed as null, just like no next packet.
    while (!items_.empty() && items_.front().packet && passed(*items_.front().packet, next())) {
        bytes_ -= items_.front().packet->size;
        dropped.push_back(std::move(items_.front()));
        items_.pop_front();
    }
}

void PacketQueue::abort() {
    {
        std::lock_guard lock(mutex_);
        aborted_ = true;
    }
    available_.notify_all();
}

std::optional<std::int64_t> PacketQueue::nextTimestamp(int serial) const {
    std::lock_guard lock(mutex_);
    if (items_.empty() || items_.front().serial != serial || !items_.front().packet)
        return std::nullopt;
    const std::int64_t ts = ffmpeg::timestampOf(*items_.front().packet);
    if (ts == AV_NOPTS_VALUE)
        return std::nullopt;
    return ts;
}

int PacketQueue::count() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(items_.size());
}

std::int64_t PacketQueue::bytes() const {
    std::lock_guard lock(mutex_);
    return bytes_;
}
