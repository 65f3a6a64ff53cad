// The turns video threads take to decode ahead: never more held at once than there are, a take
// that finds none gives up after its wait, a turn given back goes to one waiting, and none is
// given while seeks are under way, for a while.
#include "DecodeAheadTurns.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

TEST(DecodeAheadTurns, NoMoreAreHeldAtOnceThanThereAre) {
    std::atomic<int> holding{0};
    std::atomic<int> most{0};
    std::atomic<int> taken{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3 * DecodeAheadTurns::turns(); ++t)
        threads.emplace_back([&] {
            for (int round = 0; round < 20; ++round) {
                DecodeAheadTurns::Turn turn;
                while (!turn.take(1ms)) {
                }
                const int now = ++holding;
                int seen = most.load();
                while (now > seen && !most.compare_exchange_weak(seen, now)) {
                }
                std::this_thread::sleep_for(200us);
                --holding;
                ++taken;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(taken.load(), 3 * DecodeAheadTurns::turns() * 20);
    // All of them at once depends on how the threads are scheduled; the next test takes them all.
    EXPECT_LE(most.load(), DecodeAheadTurns::turns());
}

TEST(DecodeAheadTurns, ATurnGivenBackGoesToOneWaiting) {
    std::vector<DecodeAheadTurns::Turn> all(static_cast<std::size_t>(DecodeAheadTurns::turns()));
    for (DecodeAheadTurns::Turn& turn : all)
        ASSERT_TRUE(turn.take(0ms));
    DecodeAheadTurns::Turn late;
    EXPECT_FALSE(late.take(20ms)) << "none is free";
    EXPECT_FALSE(late.held());

    std::atomic<bool> got{false};
    std::thread waiter([&] {
        DecodeAheadTurns::Turn turn;
        got = turn.take(5s);
    });
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(got.load());
    all.front().give();
    waiter.join();
    EXPECT_TRUE(got.load());
    EXPECT_TRUE(all.front().take(0ms)) << "the waiter gave its turn back as it went";
}

// While a player decodes its way to a seek's picture no turn is given: one waiting gets it once
// the last seek under way has its picture. A seek that never gets there keeps them back only for
// a while.
TEST(DecodeAheadTurns, SeeksUnderWayKeepEveryTurnBackForAWhile) {
    DecodeAheadTurns::seekBegan();
    DecodeAheadTurns::seekBegan();
    EXPECT_TRUE(DecodeAheadTurns::seeksFirst());
    DecodeAheadTurns::Turn early;
    EXPECT_FALSE(early.take(20ms)) << "every turn is free, but seeks come first";

    std::atomic<bool> got{false};
    std::thread waiter([&] {
        DecodeAheadTurns::Turn turn;
        got = turn.take(5s);
    });
    DecodeAheadTurns::seekEnded();
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(got.load()) << "one seek is still under way";
    DecodeAheadTurns::seekEnded();
    waiter.join();
    EXPECT_TRUE(got.load());
    EXPECT_EQ(DecodeAheadTurns::seeksUnderWay(), 0);

    DecodeAheadTurns::seekBegan(); // and never ended
    const auto began = std::chrono::steady_clock::now();
    DecodeAheadTurns::Turn late;
    EXPECT_TRUE(late.take(5s));
    const auto waited = std::chrono::steady_clock::now() - began;
    EXPECT_GE(waited, DecodeAheadTurns::kSeeksFirstFor - 1ms);
    EXPECT_LT(waited, 2s) << "the end of the seeks' time wakes the one waiting";
    EXPECT_FALSE(DecodeAheadTurns::seeksFirst());
    DecodeAheadTurns::seekEnded();
}
