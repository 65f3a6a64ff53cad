// The queue of pictures decoded ahead: the producer fills it in bursts (it sleeps once the queue
// is full until the presenter has taken it down to the refill mark), it is woken after a seek's
// clear or by an abort, and the presenter only takes the entry it looked at.
#include "FrameQueue.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <gtest/gtest.h>
#include <thread>

namespace {

FrameQueue::Entry entryAt(double position_s, int serial = 1, std::size_t bytes = 0) {
    FrameQueue::Entry entry;
    entry.position_s = position_s;
    entry.serial = serial;
    entry.bytes = bytes;
    return entry;
}

FrameQueue::Limits countOnly(std::size_t max_entries, std::size_t refill_at) {
    return {.max_entries = max_entries,
            .min_entries = max_entries,
            .budget_bytes = 0,
            .refill_at = refill_at};
}

// Runs a producer that waits for room once; tells whether it got through.
class Producer {
public:
    explicit Producer(FrameQueue& queue, std::size_t at_most = SIZE_MAX)
        : thread_([this, &queue, at_most] {
              result_ = queue.waitForRoom(at_most) == FrameQueue::Room::Free ? 1 : 0;
              done_ = true;
          }) {}
    ~Producer() { thread_.join(); }
    bool doneWithin(int ms) const {
        for (int waited = 0; waited < ms && !done_; ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return done_;
    }
    bool gotRoom() const { return result_ == 1; }

private:
    std::atomic<bool> done_{false};
    std::atomic<int> result_{-1};
    std::thread thread_;
};

} // namespace

TEST(FrameQueue, ProducerFillsUpThenWaitsForTheRefillMark) {
    FrameQueue queue(countOnly(4, 1));
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(queue.waitForRoom(), FrameQueue::Room::Free) << "room for entry " << i;
        EXPECT_EQ(queue.push(entryAt(i * 0.04)), i == 0) << "only the first finds it empty";
    }
    Producer producer(queue);
    for (int taken = 0; taken < 2; ++taken) {
        ASSERT_TRUE(queue.popIf(*queue.peek(0)));
        EXPECT_FALSE(producer.doneWithin(30)) << "still above the refill mark after " << taken + 1;
    }
    ASSERT_TRUE(queue.popIf(*queue.peek(0)));
    EXPECT_TRUE(producer.doneWithin(2000)) << "woken at the refill mark";
    EXPECT_TRUE(producer.gotRoom());
}

// A seek's clear leaves a waiting producer asleep until the seeking thread wakes it (so one
// thread can clear many players' queues before their producers compete with it); it then finds
// room. An abort wakes it at once.
TEST(FrameQueue, AClearWaitsForTheWakeButAnAbortWakesAWaitingProducer) {
    struct Case {
        const char* name;
        bool abort;
    };
    for (const Case& c : {Case{"clear", false}, Case{"abort", true}}) {
        FrameQueue queue(countOnly(2, 0));
        queue.push(entryAt(0.0));
        queue.push(entryAt(0.04));
        Producer producer(queue);
        EXPECT_FALSE(producer.doneWithin(30)) << c.name;
        if (c.abort) {
            queue.abort();
        } else {
            queue.clearBefore(2);
            EXPECT_FALSE(producer.doneWithin(30)) << "a clear alone wakes nobody";
            queue.wakeProducer();
        }
        EXPECT_TRUE(producer.doneWithin(2000)) << c.name;
        EXPECT_FALSE(producer.gotRoom()) << c.name << ": woken, to look again";
        EXPECT_EQ(queue.peek(0).has_value(), c.abort) << c.name << ": entries dropped";
        EXPECT_EQ(queue.waitForRoom(), c.abort ? FrameQueue::Room::Aborted : FrameQueue::Room::Free)
            << c.name;
    }
}

// A producer told to keep only a few entries (a held timeline) waits there, though the queue
// has room, until it is woken to fill the rest.
TEST(FrameQueue, AProducerKeptToAFewEntriesWaitsThereUntilWoken) {
    FrameQueue queue(countOnly(10, 1));
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(queue.waitForRoom(3), FrameQueue::Room::Free) << "room for entry " << i;
        queue.push(entryAt(i * 0.04));
    }
    {
        Producer producer(queue, 3);
        EXPECT_FALSE(producer.doneWithin(50)) << "three entries are enough";
        queue.wakeProducer();
        EXPECT_TRUE(producer.doneWithin(2000));
        EXPECT_FALSE(producer.gotRoom()) << "woken, to look again";
    }
    EXPECT_EQ(queue.waitForRoom(), FrameQueue::Room::Free) << "without the limit there is room";
}

TEST(FrameQueue, TakesOnlyTheEntryThatWasLookedAt) {
    FrameQueue queue(countOnly(4, 1));
    queue.push(entryAt(1.0, 1));
    const auto seen = queue.peek(0);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->position_s, 1.0);
    EXPECT_FALSE(queue.peek(1));
    // A seek replaces the queue's contents between the look and the take.
    queue.clearBefore(2);
    queue.push(entryAt(5.0, 2));
    EXPECT_FALSE(queue.popIf(*seen));
    const auto now_first = queue.peek(0);
    ASSERT_TRUE(now_first);
    EXPECT_EQ(now_first->serial, 2);
    const auto taken = queue.popIf(*now_first);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->position_s, 5.0);
    EXPECT_FALSE(queue.peek(0));
}

TEST(FrameQueue, FullByCountOrByMemoryButNeverBelowTheMinimum) {
    struct Case {
        const char* name;
        std::size_t entry_bytes;
        std::size_t room_for;
    };
    const FrameQueue::Limits limits{
        .max_entries = 25, .min_entries = 3, .budget_bytes = 1000, .refill_at = 0};
    for (const Case& c :
         {Case{"small entries fill the count", 10, 25}, Case{"the budget stops the rest", 300, 4},
          Case{"large entries get the minimum", 2000, 3}}) {
        FrameQueue queue(limits);
        // Twice: what the presenter takes must give its memory back.
        for (int round = 0; round < 2; ++round) {
            std::size_t pushed = 0;
            for (;;) {
                Producer producer(queue);
                if (!producer.doneWithin(pushed < c.room_for ? 2000 : 50)) {
                    while (const auto head = queue.peek(0))
                        queue.popIf(*head); // at the refill mark: the producer gets through
                    break;
                }
                queue.push(entryAt(static_cast<double>(pushed) * 0.04, 1, c.entry_bytes));
                ++pushed;
            }
            EXPECT_EQ(pushed, c.room_for) << c.name << ", round " << round + 1;
        }
    }
}

TEST(FrameQueue, AQueueItsBudgetFilledEarlyIsRefilledAtTheSameShare) {
    struct Case {
        const char* name;
        std::size_t entry_bytes;
        std::size_t full_at;
        std::size_t refill_at;
    };
    const FrameQueue::Limits limits{
        .max_entries = 20, .min_entries = 2, .budget_bytes = 1000, .refill_at = 10};
    for (const Case& c : {Case{"full by count", 10, 20, 10}, Case{"full by memory", 100, 10, 5}}) {
        FrameQueue queue(limits);
        for (std::size_t i = 0; i < c.full_at; ++i) {
            ASSERT_EQ(queue.waitForRoom(), FrameQueue::Room::Free) << c.name << ", entry " << i;
            queue.push(entryAt(static_cast<double>(i) * 0.04, 1, c.entry_bytes));
        }
        Producer producer(queue);
        for (std::size_t left = c.full_at - 1; left > c.refill_at; --left) {
            ASSERT_TRUE(queue.popIf(*queue.peek(0)));
            EXPECT_FALSE(producer.doneWithin(20)) << c.name << ": woken with " << left << " left";
        }
        ASSERT_TRUE(queue.popIf(*queue.peek(0)));
        EXPECT_TRUE(producer.doneWithin(2000)) << c.name << ": not woken at " << c.refill_at;
    }
}

TEST(FrameQueue, ClearKeepsThePicturesOfTheSeekItIsFor) {
    // The seek's first picture can be decoded and queued before the thread that asked for the
    // seek gets round to clearing out the old ones.
    FrameQueue queue(countOnly(4, 1));
    queue.push(entryAt(1.0, 1));
    queue.push(entryAt(1.04, 1));
    queue.push(entryAt(7.0, 2));
    queue.clearBefore(2);
    const auto first = queue.peek(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->serial, 2);
    EXPECT_EQ(first->position_s, 7.0);
    EXPECT_FALSE(queue.peek(1));
}
