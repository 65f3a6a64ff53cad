// The turns video threads take to decode ahead: never more held at once than there are, a take
// that finds none gives up after its wait, and a turn given back goes to one waiting.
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
    EXPECT_EQ(most.load(), DecodeAheadTurns::turns());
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
