// Wake-ups asked for while a batch is open on the thread are given when it closes, once per
// owner, in order and on a thread of their own; anywhere else they are given at once.
#include "WakeBatch.h"

#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace {

// Owners are told apart by address: one pointer each, named by its text.
constexpr const char* kA = "a";
constexpr const char* kB = "b";
constexpr const char* kC = "c";
constexpr const char* kD = "d";

// Asks for a wake-up that notes the owner's name in `given`.
void ask(std::string& given, const char* owner) {
    WakeBatch::wake(owner, [&given, owner] { given += owner; });
}

} // namespace

TEST(WakeBatch, HoldsWakeUpsUntilTheOutermostBatchClosesOncePerOwner) {
    std::string given;
    ask(given, kA);
    EXPECT_EQ(given, "a") << "no batch: at once";
    given.clear();
    {
        const WakeBatch outer;
        ask(given, kB);
        {
            const WakeBatch inner;
            ask(given, kC);
            ask(given, kB);
        }
        EXPECT_EQ(given, "") << "an inner batch adds to the outer one";
        ask(given, kC);
    }
    EXPECT_EQ(given, "bc");
    given.clear();
    ask(given, kD);
    EXPECT_EQ(given, "d") << "closed: at once again";
}

TEST(WakeBatch, AForgottenOwnerIsNotWokenAndAWakeUpAskedWhileGivingComesAtOnce) {
    std::string given;
    {
        const WakeBatch batch;
        ask(given, kA);
        ask(given, kB);
        WakeBatch::wake(kC, [&given] {
            given += "c";
            ask(given, kA);
        });
        WakeBatch::forget(kA);
        WakeBatch::forget(kD);
    }
    EXPECT_EQ(given, "bca");
}

TEST(WakeBatch, ABatchHoldsOnlyTheWakeUpsOfItsOwnThread) {
    std::string given;
    std::string elsewhere;
    {
        const WakeBatch batch;
        ask(given, kA);
        std::thread([&elsewhere] { ask(elsewhere, kB); }).join();
        EXPECT_EQ(elsewhere, "b");
        EXPECT_EQ(given, "");
    }
    EXPECT_EQ(given, "a");
}

TEST(WakeBatch, WakeUpsAreGivenOnAnotherThreadAndABatchOpenedByOneIsGivenThere) {
    std::string given;
    std::thread::id given_on;
    {
        const WakeBatch batch;
        WakeBatch::wake(kA, [&] {
            given_on = std::this_thread::get_id();
            const WakeBatch inner;
            ask(given, kB);
            EXPECT_EQ(given, "") << "held until the inner batch closes";
        });
    }
    EXPECT_EQ(given, "b") << "given before the outer batch's close returned";
    EXPECT_NE(given_on, std::this_thread::get_id());
}

TEST(WakeBatch, BatchesClosingOnManyThreadsAtOnceAreAllGiven) {
    constexpr int kThreads = 8;
    constexpr int kRounds = 200;
    std::atomic<int> given{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&given] {
            for (int round = 0; round < kRounds; ++round) {
                const WakeBatch batch;
                WakeBatch::wake(kA, [&given] { ++given; });
                WakeBatch::wake(kB, [&given] { ++given; });
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(given.load(), kThreads * kRounds * 2);
}
