// Channels offset on the grid's clock, on scripted players: four channels made of one footage
// cut at known shifts, offset by those shifts, show the same instant of the footage after a
// start, seeks, steps and speed changes; a cell before its channel's start stands black and
// joins on the instant the grid reaches it; a channel that has ended shows black.
#include "CellPictures.h"
#include "GridFixture.h"
#include "GridReview.h"

#include <optional>

namespace {

// Channel c shows the footage from kShift_s[c] on: offset by its shift, every cell shows one
// instant of the footage. The earliest shift (-1.2 s) is the grid's origin, so the channels
// start at grid times 1.2, 1.68, 0 and 4.24 s and, 10 s long, end at 11.2, 11.68, 10 and 14.24.
constexpr double kShift_s[] = {0.0, 0.48, -1.2, 3.04};
constexpr double kOrigin_s = -1.2;
constexpr double kChannel_s = 10.0;

class Offsets : public GridFixture {
protected:
    void LoadShifted() {
        Load({kChannel_s, kChannel_s, kChannel_s, kChannel_s});
        grid_->SetOffsets({std::begin(kShift_s), std::end(kShift_s)});
    }

    static double Start(std::size_t i) { return kShift_s[i] - kOrigin_s; }

    // At grid time g every cell whose channel has a picture there shows the footage at
    // g + kOrigin_s; the others show black.
    void ExpectFootageAt(double g) {
        for (std::size_t i = 0; i < 4; ++i) {
            SCOPED_TRACE(testing::Message() << "cell " << i << " at grid time " << g);
            const double own_s = g - Start(i);
            if (own_s < 0.0 || own_s > kChannel_s) {
                EXPECT_TRUE(P(i).showsNoPicture());
                continue;
            }
            EXPECT_FALSE(P(i).showsNoPicture());
            EXPECT_NEAR(P(i).currentPosition() + kShift_s[i], g + kOrigin_s, 1e-6);
        }
    }

    // Plays, then walks the clock through the grid times given (ascending), checking the
    // footage at each; rate: the grid's speed.
    void PlayThrough(const std::vector<double>& grid_times_s, double rate = 1.0) {
        const double from_s = grid_->GetPlayPos();
        const double started_ms = loop_->elapsedMs();
        grid_->Play();
        for (const double g : grid_times_s) {
            Advance(started_ms + (g - from_s) / rate * 1000.0 - loop_->elapsedMs());
            ExpectFootageAt(g);
        }
    }
};

TEST_F(Offsets, AreLoggedAndSetTheSetsLengthAndANewSetHasNone) {
    Load({kChannel_s, kChannel_s, kChannel_s, kChannel_s});
    ClearLog();
    grid_->SetOffsets({std::begin(kShift_s), std::end(kShift_s)});
    EXPECT_EQ(Log(), (std::vector<std::string>{"grid.Offset cell 2 +0.480 s",
                                               "grid.Offset cell 3 -1.200 s",
                                               "grid.Offset cell 4 +3.040 s"}));
    EXPECT_EQ(grid_->GetOffsets(), (std::vector<double>{std::begin(kShift_s), std::end(kShift_s)}));
    EXPECT_EQ(grid_->GetOffset(2), -1.2);
    EXPECT_EQ(grid_->GetOffset(9), 0.0);
    EXPECT_NEAR(grid_->GetDuration(), 14.24, 1e-9);
    // Pictures left out at a speed, or when the machine is too slow, are instants of the grid.
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(P(i).gridStart(), Start(i), 1e-9) << "cell " << i;
    // Stopped, the grid stands at its origin, where only cell 2's channel has a picture.
    ExpectFootageAt(0.0);
    ClearLog();
    grid_->SetOffsets({0.0, 0.48, -1.2, 3.04, 5.0});
    EXPECT_TRUE(Log().empty()) << "nothing changed";
    grid_->SetOffsets({0.0, 0.48});
    EXPECT_EQ(Log(), (std::vector<std::string>{"grid.Offset cell 3 +0.000 s",
                                               "grid.Offset cell 4 +0.000 s"}));
    grid_->Clear();
    Load({kChannel_s, 8.0});
    EXPECT_EQ(grid_->GetOffsets(), std::vector<double>(2, 0.0));
    EXPECT_EQ(grid_->GetDuration(), kChannel_s);
    EXPECT_EQ(P(1).gridStart(), 0.0);
}

TEST_F(Offsets, ACellBeforeItsChannelsStartStandsBlackAndJoinsOnTheInstant) {
    LoadShifted();
    ClearLog();
    // Just before and after each join: cell 0 at 1.2 s, cell 1 at 1.68 s, cell 3 at 4.24 s.
    PlayThrough({0.5, 1.195, 1.205, 1.5, 1.675, 1.685, 3.0, 4.235, 4.245, 6.0, 9.99});
    EXPECT_EQ(grid_->GetState(), GridState::Playing);
    EXPECT_EQ(grid_->GetWaitCount(), 0) << "a cell waiting for its start holds nothing up";
    EXPECT_EQ(grid_->GetMainIndex(), 2u);
    EXPECT_NEAR(grid_->GetPlayPos(), 9.99, 1e-6);
    EXPECT_EQ(Count("cell 3 waits 4.24 s for its channel's start"), 1);
    EXPECT_EQ(Count("cell 3 joins at its channel's start"), 1);
}

TEST_F(Offsets, SeeksPutEveryCellOnOneInstantOfTheFootage) {
    LoadShifted();
    for (const double g : {5.0, 1.0, 0.0, 4.24, 12.0, 14.24, 10.5}) {
        grid_->SetPlayPos(g);
        Advance(100);
        EXPECT_EQ(grid_->GetState(), GridState::Paused);
        EXPECT_NEAR(grid_->GetPlayPos(), g, 1e-9);
        ExpectFootageAt(g);
    }
    // Played from a seek before some channels' starts, they join on time.
    grid_->SetPlayPos(1.0);
    PlayThrough({1.1, 1.3, 1.7, 4.3});
    // A seek while playing starts every cell again from one instant, the late ones held.
    grid_->SetPlayPos(3.0);
    EXPECT_EQ(grid_->GetState(), GridState::Starting);
    const double started_ms = loop_->elapsedMs();
    for (const double g : {3.5, 4.235, 4.245, 5.0}) {
        Advance(started_ms + (g - 3.0) * 1000.0 - loop_->elapsedMs());
        ExpectFootageAt(g);
    }
    // Paused, every cell stands on the main play cell's instant.
    grid_->Pause();
    ExpectFootageAt(5.0);
    EXPECT_NEAR(grid_->GetPlayPos(), 5.0, 1e-9);
}

TEST_F(Offsets, StepsFollowTheMainCellsFramesOnEveryCell) {
    LoadShifted();
    GridReview review(*grid_);
    grid_->SetPlayPos(5.0);
    Advance(100);
    ASSERT_EQ(grid_->GetMainIndex(), 0u); // its channel stands on 3.8 s, its frame 95
    ClearCalls();
    std::optional<GridReview::Step> step = review.StepFrames(1, false);
    ASSERT_TRUE(step);
    EXPECT_NEAR(step->position_s, 5.04, 1e-9);
    EXPECT_EQ(step->frame, 96);
    const std::string expected[] = {"step 3.840", "step 3.360", "step 5.040", "step 0.800"};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(P(i).calls.back(), expected[i]) << "cell " << i;
    ExpectFootageAt(5.04);
    for (int back = 0; back < 2; ++back)
        step = review.StepFrames(-1, false);
    ASSERT_TRUE(step);
    EXPECT_EQ(step->frame, 94);
    ExpectFootageAt(4.96);
    // Stepped to before channel 3's start, its cell stands black on its first picture...
    grid_->StepTo(4.2);
    ExpectFootageAt(4.2);
    EXPECT_EQ(P(3).calls.back(), "step 0.000");
    // ...and joins the others when the grid plays on to its start.
    PlayThrough({4.235, 4.245, 5.0});
}

TEST_F(Offsets, LateCellsJoinOnTheInstantAtTheGridsSpeed) {
    LoadShifted();
    grid_->SetSpeed(2.0);
    // Cell 0 joins at 1.2 s of grid time: 0.6 s of the clock at twice the speed.
    PlayThrough({0.5, 1.19, 1.21, 2.0}, 2.0);
    // Half speed from grid time 2.0 on: cell 3 joins 4.48 s of the clock later.
    grid_->SetSpeed(0.5);
    const double changed_ms = loop_->elapsedMs();
    for (const double g : {3.0, 4.235, 4.245, 5.0}) {
        Advance(changed_ms + (g - 2.0) / 0.5 * 1000.0 - loop_->elapsedMs());
        ExpectFootageAt(g);
    }
    // Paused before a start and played on at another speed, the wait follows the new speed.
    grid_->SetPlayPos(1.0);
    grid_->SetSpeed(4.0);
    PlayThrough({1.1, 1.19, 1.21, 1.67, 1.69, 3.0}, 4.0);
}

TEST_F(Offsets, AChannelThatHasEndedShowsBlackAndTheSetEndsWithTheLastOne) {
    LoadShifted();
    grid_->SetPlayPos(9.5);
    PlayThrough({9.9, 10.1, 11.0, 11.3, 11.8, 14.0});
    EXPECT_EQ(grid_->GetState(), GridState::Playing);
    Advance(300);
    EXPECT_EQ(grid_->GetState(), GridState::Stopped);
    EXPECT_EQ(Count("All cells stopped"), 1);
    EXPECT_EQ(grid_->GetPlayPos(), 0.0);

    // Without offsets too, a channel that has ended shows black with its name, not its last
    // picture beside the others' pictures of a later time.
    grid_->Clear();
    Load({2.0, 10.0});
    PlayAndSync();
    Advance(2500);
    EXPECT_EQ(P(0).playState(), PlayState::Stopped);
    EXPECT_TRUE(P(0).showsNoPicture());
}

TEST_F(Offsets, ChangedWhilePlayingTheyApplyAtOnceAndTheGridPlaysOn) {
    Load({kChannel_s, kChannel_s, kChannel_s, kChannel_s});
    grid_->SetPlayPos(6.0);
    PlayAndSync();
    Advance(950);
    ASSERT_NEAR(grid_->GetPlayPos(), 7.0, 1e-6);
    grid_->SetOffsets({std::begin(kShift_s), std::end(kShift_s)});
    EXPECT_EQ(grid_->GetState(), GridState::Starting);
    EXPECT_NEAR(grid_->GetPlayPos(), 7.0, 1e-6) << "the grid's time stays";
    const double changed_ms = loop_->elapsedMs();
    for (const double g : {7.5, 10.5, 12.0}) {
        Advance(changed_ms + (g - 7.0) * 1000.0 - loop_->elapsedMs());
        ExpectFootageAt(g);
    }
    // Paused, the grid stays paused on its time.
    grid_->Pause();
    grid_->SetOffsets({0.0, 0.48, -1.2, 5.04});
    EXPECT_EQ(grid_->GetState(), GridState::Paused);
    EXPECT_NEAR(grid_->GetPlayPos(), 12.0, 1e-6);
    EXPECT_NEAR(P(3).currentPosition(), 12.0 - 6.24, 1e-6);
}

TEST_F(Offsets, PicturesLeaveOutTheCellsWhoseChannelsHaveNoneThere) {
    LoadShifted();
    grid_->SetPlayPos(1.5);
    Advance(100);
    ClearLog();
    std::optional<double> instant_s;
    std::vector<unsigned> cells;
    std::vector<double> positions_s;
    CellPictures::Take(*grid_, std::nullopt, [&](double at_s, auto pictures, auto) {
        instant_s = at_s;
        for (const CellPictures::Picture& picture : pictures) {
            cells.push_back(picture.cell);
            positions_s.push_back(picture.position_s);
        }
    });
    loop_->processEvents();
    ASSERT_TRUE(instant_s);
    EXPECT_NEAR(*instant_s, 1.5, 1e-9);
    EXPECT_EQ(cells, (std::vector<unsigned>{0, 2}));
    ASSERT_EQ(positions_s.size(), 2u);
    EXPECT_NEAR(positions_s[0], 0.3, 1e-9);
    EXPECT_NEAR(positions_s[1], 1.5, 1e-9);
    EXPECT_EQ(Count("no picture of cell 1 at 1.50: its channel has not started"), 1);
    EXPECT_EQ(Count("no picture of cell 3 at 1.50: its channel has not started"), 1);
}

} // namespace

namespace {

// Every channel starts after the grid's origin, and the players, still opening when the grid
// plays, stand stopped on their first pictures until they join: the grid plays on meanwhile.
TEST_F(Offsets, CellsWaitingToJoinOnStoppedPlayersKeepTheGridPlaying) {
    FillSet({2.0, 2.0});
    for (std::size_t i = 0; i < 2; ++i)
        media_[ChannelName(i)].open_delay_s = 0.2;
    grid_->Render();
    grid_->SetOffsets({0.5, 1.0});
    grid_->Play();
    // The grid's clock starts once the players have opened, at 0.2 s.
    const double started_ms = loop_->elapsedMs() + 200;
    Advance(400);
    ASSERT_EQ(P(0).playState(), PlayState::Stopped);
    EXPECT_EQ(grid_->GetState(), GridState::Playing);
    EXPECT_TRUE(P(0).showsNoPicture());
    Advance(started_ms + 700 - loop_->elapsedMs());
    EXPECT_EQ(grid_->GetState(), GridState::Playing);
    EXPECT_EQ(Count("All cells stopped"), 0);
    EXPECT_FALSE(P(0).showsNoPicture());
    EXPECT_TRUE(P(1).showsNoPicture());
    EXPECT_NEAR(P(0).currentPosition(), 0.2, 1e-6);
    EXPECT_NEAR(grid_->GetPlayPos(), 0.7, 1e-6);
    Advance(400);
    EXPECT_FALSE(P(1).showsNoPicture());
    EXPECT_NEAR(P(1).currentPosition(), 0.1, 1e-6);
    // The set ends with its last channel, at 3 s.
    Advance(started_ms + 2990 - loop_->elapsedMs());
    EXPECT_EQ(grid_->GetState(), GridState::Playing);
    Advance(100);
    EXPECT_EQ(grid_->GetState(), GridState::Stopped);
    EXPECT_EQ(Count("All cells stopped"), 1);
}

} // namespace
