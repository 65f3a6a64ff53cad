// The grid's A-B loop on scripted players and a hand-driven clock: L marks the start, then the end
// (the earlier of the two starting it), and the grid then plays between them over and over, every
// cell going back together; a third press clears it, and the grid plays on past the end.
#include "AbLoop.h"

#include "GridFixture.h"
#include "OnScreenMessage.h"

#include <gtest/gtest.h>

namespace {

class AbLoopTest : public GridFixture {
protected:
    AbLoopTest() { Load({10.0, 10.0}); }

    // Plays on for ms, returning the lowest and highest grid time seen at each 10 ms.
    std::pair<double, double> PlayFor(double ms) {
        double low = grid_->GetPlayPos();
        double high = low;
        for (double done = 0; done < ms; done += 10) {
            Advance(10);
            if (grid_->GetState() != GridState::Playing)
                continue;
            low = std::min(low, grid_->GetPlayPos());
            high = std::max(high, grid_->GetPlayPos());
        }
        return {low, high};
    }
    // Plays until the grid's time reaches s.
    void PlayTo(double s) {
        for (int i = 0; i < 2000 && grid_->GetPlayPos() < s; ++i)
            Advance(10);
        ASSERT_GE(grid_->GetPlayPos(), s);
    }

    OnScreenMessage message_{panel_, *loop_};
    AbLoop loop_ab_{*grid_, message_, *loop_};
};

TEST_F(AbLoopTest, PlaysBetweenItsEndsUntilCleared) {
    PlayAndSync();
    PlayTo(2.0);
    loop_ab_.Press();
    ASSERT_TRUE(loop_ab_.Start());
    EXPECT_NEAR(*loop_ab_.Start(), 2.0, 0.02);
    EXPECT_FALSE(loop_ab_.End());
    EXPECT_EQ(loop_ab_.Text(), "Loop from 0:00:02");
    PlayTo(4.0);
    loop_ab_.Press();
    ASSERT_TRUE(loop_ab_.End());
    EXPECT_NEAR(*loop_ab_.End(), 4.0, 0.02);
    EXPECT_EQ(loop_ab_.Text(), "Loop 0:00:02\u20130:00:04");
    EXPECT_EQ(message_.Text(), loop_ab_.Text());

    const int seeks_before = Count("set playpos 2.00");
    const auto [low, high] = PlayFor(7000);
    // Three times round in 7 s, each cell back at the start together, never far past the end.
    EXPECT_GE(Count("set playpos 2.00") - seeks_before, 3);
    EXPECT_GE(low, *loop_ab_.Start() - 1e-6);
    EXPECT_LE(high, *loop_ab_.End() + AbLoop::kCheck_ms / 1000.0 + 0.011);
    EXPECT_NEAR(P(0).currentPosition(), P(1).currentPosition(), 1e-9);

    loop_ab_.Press();
    EXPECT_FALSE(loop_ab_.Start());
    EXPECT_EQ(loop_ab_.Text(), "");
    EXPECT_EQ(message_.Text(), "Loop cleared");
    PlayTo(5.0);
}

TEST_F(AbLoopTest, AnEndMarkedBeforeTheStartStartsTheLoop) {
    PlayAndSync();
    PlayTo(3.0);
    loop_ab_.Press();
    grid_->SetPlayPos(1.0);
    PlayTo(1.5);
    loop_ab_.Press();
    ASSERT_TRUE(loop_ab_.Start() && loop_ab_.End());
    EXPECT_NEAR(*loop_ab_.Start(), 1.5, 0.02);
    EXPECT_NEAR(*loop_ab_.End(), 3.0, 0.02);
}

TEST_F(AbLoopTest, AnEndAtTheSetsEndLoopsBeforeTheCellsStop) {
    PlayAndSync();
    PlayTo(8.0);
    loop_ab_.Press();
    PlayTo(9.9);
    loop_ab_.Press();
    ASSERT_TRUE(loop_ab_.End());
    EXPECT_NEAR(*loop_ab_.End(), 10.0 - AbLoop::kEndMargin_s, 1e-9);
    PlayFor(5000);
    EXPECT_NE(grid_->GetState(), GridState::Stopped);
    EXPECT_EQ(Count("All cells stopped"), 0);
}

TEST_F(AbLoopTest, WithoutASetOrAfterClearItIsNothing) {
    grid_->Clear();
    loop_ab_.Press();
    EXPECT_FALSE(loop_ab_.Start());
    EXPECT_FALSE(message_.isVisible());
}

} // namespace
