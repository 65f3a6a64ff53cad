// The queue of pictures decoded ahead: the producer fills it in bursts (it sleeps once the queue
// is full until the presenter has taken it down to the refill mark), a seek's clear or an abort
// wakes it, and the presenter only takes the entry it looked at.
#include "FrameQueue.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

FrameQueue::Entry entryAt(double position_s, int serial = 1) {
    FrameQueue::Entry entry;
    entry.position_s = position_s;
    entry.serial = serial;
    return entry;
}

// Runs a producer that waits for room once; tells whether it got through.
class Producer {
public:
    explicit Producer(FrameQueue& queue)
        : thread_([this, &queue] {
              result_ = queue.waitForRoom() ? 1 : 0;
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
    FrameQueue queue(4, 1);
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(queue.waitForRoom()) << "room for entry " << i;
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

TEST(FrameQueue, ClearAndAbortWakeAWaitingProducer) {
    struct Case {
        const char* name;
        bool abort;
    };
    for (const Case& c : {Case{"clear", false}, Case{"abort", true}}) {
        FrameQueue queue(2, 0);
        queue.push(entryAt(0.0));
        queue.push(entryAt(0.04));
        Producer producer(queue);
        EXPECT_FALSE(producer.doneWithin(30)) << c.name;
        if (c.abort)
            queue.abort();
        else
            queue.clear();
        EXPECT_TRUE(producer.doneWithin(2000)) << c.name;
        EXPECT_EQ(producer.gotRoom(), !c.abort) << c.name;
        EXPECT_EQ(queue.peek(0).has_value(), c.abort) << c.name << ": entries dropped";
    }
}

TEST(FrameQueue, TakesOnlyTheEntryThatWasLookedAt) {
    FrameQueue queue(4, 1);
    queue.push(entryAt(1.0, 1));
    const auto seen = queue.peek(0);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->position_s, 1.0);
    EXPECT_FALSE(queue.peek(1));
    // A seek replaces the queue's contents between the look and the take.
    queue.clear();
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
