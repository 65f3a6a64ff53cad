// The decoded, converted pictures of one player waiting to be shown: filled ahead by its video
// thread, emptied by the presenter as they fall due. Every entry carries the seek serial it was
// decoded under, so the presenter can tell stale ones after a seek. The producer decodes in
// bursts: once the queue is full (by count, or by the memory its entries hold) it sleeps until
// the presenter has taken it down to the refill mark, so a player's video thread wakes a few
// times per second rather than once per frame. Thread-safe.
#pragma once

#include "VideoPicture.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

class FrameQueue {
public:
    struct Entry {
        VideoPicturePtr picture;
        double position_s = 0.0;
        int serial = 0;
        bool immediate = false; // the first picture after a seek: shown as soon as it is there
        std::size_t bytes = 0;  // memory the picture holds
        std::uint64_t sink_version = 0; // which sink and size the picture was converted for
        // Decoded more cheaply than exactly (see DecodeLoad): a picture held on screen is decoded
        // again.
        bool reduced = false;
        bool key = false; // a key frame's picture
    };
    // What the presenter needs to decide about an entry without taking it.
    struct Head {
        double position_s = 0.0;
        int serial = 0;
        bool immediate = false;
        bool key = false;
        bool operator==(const Head&) const = default;
    };

    struct Limits {
        std::size_t max_entries = 1;
        std::size_t min_entries = 1; // taken in even when they hold more than budget_bytes
        std::size_t budget_bytes = 0;
        // Entries left when the producer is woken again, for a queue full by count; a queue that
        // its budget filled at fewer entries is woken at the same share of what it held, so its
        // producer still decodes in bursts rather than once per picture taken.
        std::size_t refill_at = 0;
    };
    explicit FrameQueue(Limits limits);

    enum class Room { Free, Woken, Aborted };
    // Producer: blocks while the queue is full, until it is drained to the refill mark or cleared
    // (Free), wakeProducer() was called since the last wait (Woken), or the queue was aborted.
    // With at_most, it also waits while the queue holds that many entries (it is not woken when
    // they are taken, only by wakeProducer, a clear or an abort).
    Room waitForRoom(std::size_t at_most = SIZE_MAX);
    // Any thread: makes the producer's current or next wait return Woken, so it can see to other
    // work while the queue is full.
    void wakeProducer();
    // Producer: true when the queue was empty, i.e. the presenter has nothing else to wait for.
    bool push(Entry entry);

    // Consumer: the entry at index (0 = oldest), if there is one.
    std::optional<Head> peek(std::size_t index) const;
    // Consumer: takes the oldest entry if it is still the one `expected` describes (a seek may
    // have replaced it since); wakes the producer once the refill mark is reached.
    std::optional<Entry> popIf(const Head& expected);

    // Any thread: drops every entry decoded before the seek with this serial. Entries of that
    // seek stay: its first picture may be in before the seeking thread gets here. A producer
    // waiting for room is not woken (wakeProducer does that): a thread seeking many players wakes
    // their threads once it is done with all of them.
    void clearBefore(int serial);
    // Any thread: drops the entries `unwanted` says are (asked with the queue's lock held: it
    // takes no lock). A producer waiting for room is not woken.
    void dropWhere(const std::function<bool(const Head&)>& unwanted);
    // Any thread: wakes the producer and makes waitForRoom fail from now on.
    void abort();

private:
    bool full() const; // with mutex_ held

    const Limits limits_;
    mutable std::mutex mutex_;
    std::condition_variable room_;
    std::deque<Entry> entries_; // guarded by mutex_
    std::size_t bytes_ = 0;     // guarded by mutex_: what entries_ hold
    bool refilling_ = true;     // guarded by mutex_: false from full until the refill mark
    std::size_t full_at_ = 0;   // guarded by mutex_: the entries it held when last full
    bool aborted_ = false;      // guarded by mutex_
    bool woken_ = false;        // guarded by mutex_
};
