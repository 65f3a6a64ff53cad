// Stepping through frames on scripted players: every cell steps together to the main play cell's
// next or previous frame, a playing grid pauses, the steps stop at both ends, a held key's
// repeats wait for the pictures, and playing on seeks every cell first.
#include "GridReview.h"

#include "GridFixture.h"

#include <algorithm>

namespace {

class Review : public GridFixture {
protected:
    // Every call on every cell since the last ClearCalls, the same on all of them.
    std::vector<std::string> CallsOnAll() {
        // Comparing each cell with cell 0 lets one list stand for all of them. At least one cell
        // must be loaded, as P(0) throws otherwise.
        for (std::size_t i = 1; i < grid_->GetCells().size(); ++i)
            EXPECT_EQ(P(i).calls, P(0).calls) << "cell " << i;
        return P(0).calls;
    }

    // Built after the base has made grid_ and destroyed before it, so the reference stays valid.
    GridReview review_{*grid_};
};

struct StepCase {
    const char* name;
    double from_s;
    int frames;
    std::optional<double> to_s; // none: the step does nothing
    long frame = 0;             // the frame it lands on
    double first_s = 0.0;       // where the channels' first pictures lie
};

class ReviewSteps : public Review, public testing::WithParamInterface<StepCase> {};

TEST_P(ReviewSteps, LandEveryCellOnTheMainCellsFrame) {
    const StepCase& c = GetParam();
    FillSet({4.0, 4.0, 4.0});
    for (VideoChannel& channel : set_.Channels)
        channel.FirstPicture_s = c.first_s;
    grid_->Render();
    grid_->SetPlayPos(c.from_s);
    Advance(100);
    ClearCalls();
    const auto step = review_.StepFrames(c.frames, false);
    ASSERT_EQ(step.has_value(), c.to_s.has_value()) << c.name;
    if (!step) {
        EXPECT_TRUE(CallsOnAll().empty()) << c.name;
        return;
    }
    EXPECT_NEAR(step->position_s, *c.to_s, 1e-9) << c.name;
    EXPECT_EQ(step->frame, c.frame) << c.name;
    const std::vector<std::string> calls = CallsOnAll();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), "step " + QString::number(*c.to_s, 'f', 3).toStdString()) << c.name;
    EXPECT_EQ(grid_->GetState(), GridState::Paused);
    Advance(100);
    EXPECT_NEAR(grid_->GetPlayPos(), *c.to_s, 1e-9) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Grid, ReviewSteps,
    testing::Values(StepCase{"forward", 1.0, 1, 1.04, 26}, StepCase{"back", 1.0, -1, 0.96, 24},
                    StepCase{"back within a frame", 1.02, -1, 0.96, 24},
                    StepCase{"back to the first frame", 0.04, -1, 0.0, 0},
                    StepCase{"at the first frame", 0.0, -1, std::nullopt},
                    StepCase{"to the last frame", 3.92, 1, 3.96, 99},
                    StepCase{"at the last frame", 3.96, 1, std::nullopt},
                    // Frames counted from pictures that start 46 ms in.
                    StepCase{"after a late first picture", 1.0, 1, 1.006, 24, 0.046},
                    StepCase{"back to a late first picture", 0.1, -1, 0.046, 0, 0.046}),
    [](const testing::TestParamInfo<StepCase>& info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

// A frame rate that varies: the main cell's pictures, by their own stamps, are where the steps
// land and what go to a frame number finds, not 1/25 s apart; the other cells follow it.
// Two channels of one varying rate: no other cell has a picture past the counted cell's last.
TEST_F(Review, StepsAndFrameNumbersFollowTheCountedCellsOwnStamps) {
    const std::vector<double> starts_s = {0.0, 0.04, 0.12, 0.14, 0.3, 0.34};
    FillSet({0.38, 0.38});
    for (unsigned cell = 0; cell < 2; ++cell) {
        media_[ChannelName(cell)].picture_starts_s = starts_s;
        set_.Channels[cell].FrameRate_hz = 25.0;
    }
    grid_->Render();
    Advance(100);
    for (std::size_t i = 1; i < starts_s.size(); ++i) {
        const auto step = review_.StepFrames(1, false);
        ASSERT_TRUE(step) << "to picture " << i;
        EXPECT_NEAR(step->position_s, starts_s[i], 1e-9);
        EXPECT_EQ(step->frame, static_cast<long>(i));
        Advance(100);
    }
    EXPECT_FALSE(review_.StepFrames(1, false)) << "past the last picture";
    for (std::size_t i = starts_s.size() - 1; i-- > 0;) {
        const auto step = review_.StepFrames(-1, false);
        ASSERT_TRUE(step) << "back to picture " << i;
        EXPECT_NEAR(step->position_s, starts_s[i], 1e-9);
        EXPECT_EQ(step->frame, static_cast<long>(i));
        EXPECT_EQ(P(1).calls.back(), "step " + QString::number(starts_s[i], 'f', 3).toStdString());
        Advance(100);
    }
    EXPECT_FALSE(review_.StepFrames(-1, false)) << "before the first picture";
    EXPECT_EQ(review_.LastFrame(), 5) << "the last picture by its stamp, not at 25 a second";
    EXPECT_NEAR(*review_.FrameTime(3), 0.14, 1e-9);
    EXPECT_NEAR(*review_.FrameTime(9), 9 / 25.0, 1e-9) << "past the stamps: at the frame rate";
}

TEST_F(Review, TheFirstStepPausesAPlayingGridAndPlayingOnSeeksEveryCellFirst) {
    Load({4.0, 4.0});
    PlayAndSync();
    Advance(500);
    ASSERT_EQ(grid_->GetState(), GridState::Playing);
    const auto step = review_.StepFrames(1, false);
    ASSERT_TRUE(step);
    EXPECT_EQ(grid_->GetState(), GridState::Paused);
    EXPECT_FALSE(P(0).playState() == PlayState::Playing);
    Advance(100);
    ClearCalls();
    grid_->Play();
    const std::vector<std::string> calls = CallsOnAll();
    ASSERT_FALSE(calls.empty());
    // The seek has to be the first call, ahead of the play. Seeks are recorded with two decimals,
    // steps with three.
    EXPECT_EQ(calls.front(), "seek " + QString::number(step->position_s, 'f', 2).toStdString());
}

TEST_F(Review, AHeldKeysRepeatWaitsUntilEveryCellShowsTheLastStep) {
    FillSet({4.0, 4.0});
    // Set after FillSet, which creates the entry; only cell 1 is slow, so the wait has to look
    // beyond the first cell.
    media_[ChannelName(1)].show_delay_s = 0.1;
    grid_->Render();
    grid_->SetPlayPos(2.0);
    Advance(200);
    ASSERT_TRUE(review_.StepFrames(-1, false));
    // The first step went to 1.96 s. This repeat is refused and must not move the target, so the
    // one accepted 100 ms later lands on 1.92 s.
    EXPECT_FALSE(review_.StepFrames(-1, true)) << "cell 1 does not show its picture yet";
    Advance(100);
    const auto repeat = review_.StepFrames(-1, true);
    ASSERT_TRUE(repeat);
    EXPECT_NEAR(repeat->position_s, 1.92, 1e-9) << "no picture skipped";
    // The repeat just before has restarted cell 1's 100 ms delay, so its picture is still missing
    // when this press is accepted.
    EXPECT_TRUE(review_.StepFrames(-1, false)) << "a new press does not wait";
}

} // namespace

namespace {

struct SpeedCase {
    double from;
    int steps;
    double to;
};

class SpeedLadder : public testing::TestWithParam<SpeedCase> {};

TEST_P(SpeedLadder, Climbs) {
    const SpeedCase& c = GetParam();
    // An exact comparison works because these speeds are powers of two, which a double holds
    // exactly.
    EXPECT_EQ(GridReview::SpeedAfter(c.from, c.steps), c.to) << c.from << " by " << c.steps;
}

INSTANTIATE_TEST_SUITE_P(Grid, SpeedLadder,
                         testing::Values(SpeedCase{1.0, 1, 2.0}, SpeedCase{1.0, -1, 0.5},
                                         SpeedCase{0.125, -1, 0.125}, SpeedCase{8.0, 1, 8.0},
                                         SpeedCase{0.5, 2, 2.0}, SpeedCase{3.0, 1, 4.0},
                                         SpeedCase{0.1, 1, 0.25}, SpeedCase{4.0, -6, 0.125}));

TEST_F(Review, SpeedChangesReachEveryCellAndBackspaceReturnsToNormal) {
    Load({4.0, 4.0});
    ClearCalls();
    // An empty result means that nothing changed.
    EXPECT_FALSE(review_.ResetSpeed()) << "at normal speed already";
    EXPECT_EQ(review_.ChangeSpeed(-1), 0.5);
    EXPECT_EQ(review_.ChangeSpeed(-1), 0.25);
    EXPECT_EQ(grid_->GetSpeed(), 0.25);
    EXPECT_EQ(CallsOnAll().back(), "speed 0.25");
    EXPECT_EQ(review_.ResetSpeed(), 1.0);
    EXPECT_EQ(grid_->GetSpeed(), 1.0);
    // Three steps take 1 through 2 and 4 to 8; the fourth returns nothing and leaves the grid's
    // speed at 8.
    for (int i = 0; i < 3; ++i)
        review_.ChangeSpeed(1);
    EXPECT_FALSE(review_.ChangeSpeed(1)) << "8 times is the top";
    EXPECT_EQ(grid_->GetSpeed(), 8.0);
}

// Frames are counted in one cell whatever cell is the main play cell: the first whose channel has
// a picture at the grid's time, or the enlarged one; its label says so. Past its last picture the
// steps go on in the frames of a cell that has them, and #N means one picture all along.
TEST_F(Review, FramesAreCountedInTheCellMarkedOnItsLabelWhicheverCellIsMain) {
    FillSet({3.0, 10.0});
    set_.Channels[0].FrameRate_hz = 30.0;
    set_.Channels[1].FrameRate_hz = 24.0;
    grid_->Render();
    grid_->Play();
    Advance(ScreenGrid::kCheckIntervalMs - 1);
    P(0).jumpTo(1.3); // ahead: cell 1 becomes the main play cell
    P(1).jumpTo(1.0);
    Advance(1);
    ASSERT_EQ(grid_->GetMainIndex(), 1u);
    grid_->Pause();
    EXPECT_EQ(grid_->GetCountedCell(), 0u);
    EXPECT_TRUE(P(0).cellView().counted());
    EXPECT_FALSE(P(1).cellView().counted());
    const double at_s = grid_->GetPlayPos();
    EXPECT_EQ(review_.Here()->frame, static_cast<long>(at_s * 30.0)) << "cell 0's frames";

    ASSERT_TRUE(grid_->SetEnlargedCell(1u));
    EXPECT_EQ(grid_->GetCountedCell(), 1u);
    EXPECT_TRUE(P(1).cellView().counted());
    EXPECT_FALSE(P(0).cellView().counted());
    EXPECT_EQ(review_.Here()->frame, static_cast<long>(at_s * 24.0)) << "cell 1's frames";
    ASSERT_TRUE(grid_->SetEnlargedCell(std::nullopt));
    EXPECT_EQ(grid_->GetCountedCell(), 0u);

    // At cell 0's last picture (frame 89 at 2.967 s), a step forward lands on cell 1's next
    // picture, which then counts.
    grid_->SetPlayPos(89 / 30.0);
    Advance(100);
    ASSERT_EQ(review_.Here()->frame, 89);
    const auto step = review_.StepFrames(1, false);
    ASSERT_TRUE(step);
    EXPECT_NEAR(step->position_s, 3.0, 1e-9);
    EXPECT_EQ(grid_->GetCountedCell(), 1u);
    EXPECT_EQ(step->frame, 72) << "cell 1's frame at 3 s";
    EXPECT_TRUE(P(1).cellView().counted());
    EXPECT_EQ(review_.LastFrame(), 239);
}

} // namespace
