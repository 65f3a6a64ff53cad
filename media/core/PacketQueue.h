// A queue of demuxed packets from the read thread to one decoding thread. Every packet carries the
// seek serial it was read under, so a decoder can tell stale packets from those after a seek; a
// null packet marks the end of the stream. Thread-safe.
#pragma once

#include "FfmpegPtr.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

class PacketQueue {
public:
    struct Item {
        ffmpeg::PacketPtr packet; // null: end of stream
        int serial = 0;
    };

    // on_take runs on the taking thread after each take, outside the lock, with the number of
    // items left, so the reader can refill.
    explicit PacketQueue(std::function<void(int left)> on_take);

    void put(ffmpeg::PacketPtr packet, int serial);
    enum class Taken { Item, Woken, Aborted };
    // Blocks until an item is there (Item), wake() was called since the last take (Woken), or
    // the queue was aborted.
    Taken take(Item& item);
    // Makes the taker's current or next take return Woken, so it can see to other work.
    void wake();
    void clear();
    // Drops packets from the oldest on for as long as `passed` says so; it is shown each packet
    // with the one queued after it (null for the last one).
    void dropOldestWhile(
        const std::function<bool(const AVPacket& packet, const AVPacket* next)>& passed);
    // Wakes every waiter and makes take fail from now on.
    void abort();

    // The time stamp of the packet the next take gives, if it was read under this serial and
    // has one.
    std::optional<std::int64_t> nextTimestamp(int serial) const;
    int count() const;
    std::int64_t bytes() const;

private:
    const std::function<void(int left)> on_take_;
    mutable std::mutex mutex_;
    std::condition_variable available_;
    std::deque<Item> items_; // guarded by mutex_
    std::int64_t bytes_ = 0; // guarded by mutex_
    bool aborted_ = false;   // guarded by mutex_
    bool woken_ = false;     // guarded by mutex_
};
