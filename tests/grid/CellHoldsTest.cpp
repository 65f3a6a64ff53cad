// The cells' holds on a hand-stepped clock: when a held cell is looked at, the one firing of its
// timer, cancelling, and what is left of a hold after a change of speed.
#include "CellHolds.h"

#include "ManualEventLoop.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

class Holds : public testing::Test {
protected:
    Holds() : cells_(3), holds_(cells_, loop_, [this](GridTimer& sender) { Fired(sender); }) {}

    void Fired(GridTimer& sender) {
        if (const std::optional<std::size_t> cell = holds_.Ended(sender))
            ended_.push_back(*cell);
    }
    double SecondsTo(GridPlayer::Instant at) const {
        return MasterClock::secondsBetween(loop_.now(), at);
    }

    ManualEventLoop loop_;
    std::vector<ScreenCell> cells_;
    CellHolds holds_;
    std::vector<std::size_t> ended_;
};

struct LookCase {
    double hold_s;
    bool joining;
    int look_after_ms;
};

// A held cell is looked at no sooner than 100 ms, a joining one on its instant.
const LookCase kLooks[] = {
    {0.5, false, 500}, {0.05, false, 100}, {0.0, false, 100}, {-0.2, false, 100},
    {0.5, true, 500},  {0.05, true, 50},   {0.0, true, 0},    {-0.2, true, 0},
};

TEST_F(Holds, AHeldCellIsLookedAtNoSoonerThanTheShortestHoldAJoiningOneOnItsInstant) {
    for (const LookCase& c : kLooks) {
        SCOPED_TRACE(testing::Message() << c.hold_s << " s, joining " << c.joining);
        cells_[1].Joining = c.joining;
        holds_.Start(1, loop_.now(), c.hold_s);
        ASSERT_NE(cells_[1].WaitTimer, nullptr);
        EXPECT_EQ(cells_[1].WaitTimer->interval(), c.look_after_ms);
        EXPECT_EQ(cells_[1].WaitTimer->tag(), 1);
        EXPECT_NEAR(SecondsTo(cells_[1].ResumeAt), c.hold_s, 1e-9);
        holds_.Cancel(cells_[1], 1.0);
        EXPECT_EQ(cells_[1].WaitTimer, nullptr);
    }
}

TEST_F(Holds, AHoldEndsOnceAndACancelledOneNever) {
    holds_.Start(0, loop_.now(), 0.3);
    holds_.Start(2, loop_.now(), 0.5);
    holds_.Cancel(cells_[2], 1.0);
    loop_.advance(1000);
    EXPECT_EQ(ended_, std::vector<std::size_t>{0});
    EXPECT_EQ(cells_[0].WaitTimer, nullptr) << "released when it fired";
    holds_.FreeReleased();
    EXPECT_EQ(loop_.activeTimers(), 0);
}

TEST_F(Holds, AJoiningCellKeepsWhatIsLeftOfItsWaitInGridTime) {
    cells_[1].Joining = true;
    cells_[1].JoinLead_s = 1.0;
    holds_.Join(1, loop_.now(), 2.0);
    EXPECT_NEAR(SecondsTo(cells_[1].ResumeAt), 0.5, 1e-9) << "1 s of grid time at twice the speed";
    loop_.advance(200);
    EXPECT_NEAR(holds_.JoinLeft(cells_[1], 2.0), 0.6, 1e-9);
    holds_.Cancel(cells_[1], 2.0);
    EXPECT_NEAR(cells_[1].JoinLead_s, 0.6, 1e-9);
    EXPECT_NEAR(holds_.JoinLeft(cells_[1], 2.0), 0.6, 1e-9) << "without a hold: its lead";
}

struct RescaleCase {
    double hold_s;
    double elapsed_s;
    double was;
    double rate;
    double left_s;
    int look_after_ms;
};

// What is left of a hold is covered at the new speed; a hold that is over is left alone.
const RescaleCase kRescales[] = {
    {1.0, 0.2, 1.0, 2.0, 0.4, 400},
    {1.0, 0.2, 1.0, 0.5, 1.6, 1600},
    {1.0, 0.5, 4.0, 1.0, 2.0, 2000},
    {0.5, 0.5, 1.0, 2.0, 0.0, 500},
};

TEST_F(Holds, AChangeOfSpeedRescalesWhatIsLeftOfEveryHold) {
    for (const RescaleCase& c : kRescales) {
        SCOPED_TRACE(testing::Message() << c.hold_s << " s held, " << c.elapsed_s << " s on, "
                                        << c.was << "x to " << c.rate << "x");
        cells_[0].Joining = false;
        holds_.Start(0, loop_.now(), c.hold_s);
        const GridPlayer::Instant at = MasterClock::after(loop_.now(), c.elapsed_s);
        holds_.Rescale(at, c.was, c.rate);
        EXPECT_NEAR(MasterClock::secondsBetween(at, cells_[0].ResumeAt), c.left_s, 1e-9);
        EXPECT_EQ(cells_[0].WaitTimer->interval(), c.look_after_ms);
        holds_.Cancel(cells_[0], 1.0);
    }
}

} // namespace
