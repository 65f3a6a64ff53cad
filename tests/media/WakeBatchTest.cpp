// Wake-ups asked for while a batch is open on the thread are given when it closes, once per
// owner and in order; anywhere else they are given at once.
#include "WakeBatch.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>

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
