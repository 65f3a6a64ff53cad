// The threads video decoders may use: more only for large pictures, never more than the cores,
// and out of one budget for the whole process, whatever the number of channels.
#include "DecoderThreads.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

TEST(DecoderThreads, OnlyLargePicturesWantMoreThanOneThread) {
    struct Case {
        int width, height, cores, wanted;
    };
    const Case cases[] = {{352, 288, 16, 1},   {1280, 720, 16, 1},  {1920, 800, 16, 2},
                          {1920, 1080, 16, 2}, {1080, 1920, 16, 2}, {3840, 2160, 16, 4},
                          {3840, 2160, 2, 2},  {3840, 2160, 1, 1},  {1920, 1080, 0, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(DecoderThreads::wanted(c.width, c.height, c.cores), c.wanted)
            << c.width << " x " << c.height << " on " << c.cores;
}

TEST(DecoderThreads, TheBudgetIsSharedAndEveryDecoderKeepsItsOwnThread) {
    struct Case {
        int wanted, in_use, budget, granted;
    };
    const Case cases[] = {{1, 0, 4, 1}, {4, 0, 4, 4}, {4, 2, 4, 3},
                          {4, 4, 4, 1}, {4, 9, 4, 1}, {2, 3, 4, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(DecoderThreads::granted(c.wanted, c.in_use, c.budget), c.granted)
            << c.wanted << " wanted, " << c.in_use << " of " << c.budget << " in use";
}

// 32 channels of 4K: together they take no more than the budget beyond their own threads, and
// what one gives back goes to the next.
TEST(DecoderThreads, ThirtyTwoLargeChannelsStayWithinOneBudget) {
    std::vector<std::unique_ptr<DecoderThreads::Lease>> leases;
    int threads = 0;
    for (int channel = 0; channel < 32; ++channel) {
        leases.push_back(std::make_unique<DecoderThreads::Lease>(4));
        threads += leases.back()->threads();
    }
    EXPECT_LE(threads, 32 + DecoderThreads::extraBudget());
    // Where there is a budget beyond every decoder's own thread (not under ThreadSanitizer).
    if (DecoderThreads::extraBudget() > 0) {
        EXPECT_GT(leases.front()->threads(), 1);
    }
    EXPECT_EQ(leases.back()->threads(), 1);
    const int given_back = leases.front()->threads();
    leases.erase(leases.begin());
    EXPECT_EQ(DecoderThreads::Lease(4).threads(), std::min(4, given_back));
}
