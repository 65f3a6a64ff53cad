// Synchronised playback on scripted players: starting and aligning, holds, pause, stop, seeks,
// the hand-over at the main play cell's end, the speed of the whole grid, and the cases where the
// players let the grid down.
#include "GridFixture.h"

#include <algorithm>
#include <cmath>

namespace {

class Sync : public GridFixture {
protected:
    bool Muted(std::size_t i) { return P(i).muted(); }

    // Plays, and puts the cells on the given positions at the first check tick.
    void StartAtSpreadPositions(const std::vector<double>& at) {
        grid_->Play();
        // Up to a millisecond before the next check tick.
        const double to_tick_ms =
            ScreenGrid::kCheckIntervalMs -
            std::fmod(loop_->elapsedMs(), static_cast<double>(ScreenGrid::kCheckIntervalMs));
        Advance(to_tick_ms - 1);
        ASSERT_EQ(grid_->GetState(), GridState::Starting);
        for (std::size_t i = 0; i < at.size(); ++i)
            P(i).jumpTo(at[i]);
        Advance(1);
    }
};

TEST_F(Sync, NothingPlaysWithoutASet) {
    grid_->Play();
    grid_->PlayPause();
    grid_->Stop();
    grid_->SetPlayPos(12.0);
    Advance(200);
    EXPECT_EQ(grid_->GetDisplayType(), -1);
    EXPECT_EQ(grid_->GetPlayPos(), 0.0);
    for (FakePlayer* player : made_)
        EXPECT_TRUE(player->calls.empty());
}

TEST_F(Sync, CellsAheadAreHeldForExactlyTheirLead) {
    Load({10, 10, 10});
    ClearLog();
    StartAtSpreadPositions({4.0, 4.25, 4.5});

    EXPECT_EQ(Log(), (std::vector<std::string>{"grid.Play from 0.00", "PlaySync 4.00 .. 4.50",
                                               "Main play ix: 0", "cell 1 needs to wait 0.25 s",
                                               "cell 2 needs to wait 0.50 s"}));
    EXPECT_EQ(grid_->GetMainIndex(), 0u);
    EXPECT_FALSE(Muted(0));
    EXPECT_TRUE(Muted(1));
    EXPECT_TRUE(Muted(2));
    EXPECT_EQ(grid_->GetState(), GridState::Waiting);
    EXPECT_EQ(grid_->GetDisplayType(), 2);
    EXPECT_EQ(grid_->GetWaitCount(), 2);
    ASSERT_NE(grid_->GetCells()[1].WaitTimer, nullptr);
    ASSERT_NE(grid_->GetCells()[2].WaitTimer, nullptr);
    EXPECT_EQ(grid_->GetCells()[1].WaitTimer->interval(), 250);
    EXPECT_EQ(grid_->GetCells()[2].WaitTimer->interval(), 500);
    EXPECT_EQ(grid_->GetCells()[1].WaitTimer->tag(), 1);
    EXPECT_EQ(P(1).playState(), PlayState::Paused);

    ClearLog();
    Advance(250);
    EXPECT_EQ(Log(), std::vector<std::string>{"Cell 1 completed wait, now resuming"});
    EXPECT_EQ(grid_->GetState(), GridState::Waiting);
    EXPECT_EQ(grid_->GetCells()[1].WaitTimer, nullptr);
    Advance(250);
    EXPECT_EQ(Count("Cell 2 completed wait, now resuming"), 1);
    EXPECT_EQ(grid_->GetState(), GridState::Playing);
    EXPECT_EQ(grid_->GetDisplayType(), 0);
    EXPECT_EQ(grid_->GetWaitCount(), 0);
    // All three now show the same moment, the main play cell's.
    const std::vector<double> positions = Positions();
    EXPECT_EQ(positions, std::vector<double>(3, positions[0]));
    EXPECT_DOUBLE_EQ(grid_->GetPlayPos(), P(0).currentPosition());
}

TEST_F(Sync, ASpeedChangeMovesEveryCellOnAtTheNewSpeedFromWhereItStood) {
    Load({20, 20, 20});
    PlayAndSync();
    Advance(1000);
    const std::vector<double> before = Positions();
    ASSERT_EQ(before, std::vector<double>(3, 1.05));
    const auto expectEveryCellAt = [&](double position_s) {
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_NEAR(P(i).currentPosition(), position_s, 1e-6) << "cell " << i;
    };
    ClearLog();
    ClearCalls();
    grid_->SetSpeed(2.0);
    EXPECT_EQ(Log(), std::vector<std::string>{"grid.Speed 2.000"});
    EXPECT_EQ(grid_->GetSpeed(), 2.0);
    EXPECT_EQ(Positions(), before) << "the positions moved";
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(P(i).calls, std::vector<std::string>{"speed 2"}) << "cell " << i;
    Advance(500);
    expectEveryCellAt(2.05);
    // Paused and played again, the grid goes on at its speed.
    grid_->Pause();
    grid_->SetSpeed(0.125);
    expectEveryCellAt(2.05);
    PlayAndSync();
    Advance(1950);
    EXPECT_EQ(grid_->GetState(), GridState::Playing);
    expectEveryCellAt(2.3);
}

TEST_F(Sync, CellsAheadAreHeldForTheirLeadAtTheGridsSpeed) {
    struct Case {
        double rate;
        std::string speed_line;
        std::string wait_line;
        double hold_ms; // how long the cell 0.6 s ahead is held, on the clock
    };
    const Case cases[] = {
        {0.25, "grid.Speed 0.250", "cell 1 needs to wait 2.40 s", 2400},
        {0.5, "grid.Speed 0.500", "cell 1 needs to wait 1.20 s", 1200},
        {2.0, "grid.Speed 2.000", "cell 1 needs to wait 0.30 s", 300},
        {4.0, "grid.Speed 4.000", "cell 1 needs to wait 0.15 s", 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed_line);
        grid_->Clear();
        Load({10, 10});
        ClearLog();
        grid_->SetSpeed(c.rate);
        StartAtSpreadPositions({4.0, 4.6});
        EXPECT_EQ(Log(), (std::vector<std::string>{c.speed_line, "grid.Play from 0.00",
                                                   "PlaySync 4.00 .. 4.60", "Main play ix: 0",
                                                   c.wait_line}));
        ASSERT_NE(grid_->GetCells()[1].WaitTimer, nullptr);
        EXPECT_NEAR(grid_->GetCells()[1].WaitTimer->interval(), c.hold_ms, 1.0);
        // The hold ends on the instant the main play cell reaches the held one.
        const double held_at_s = P(1).currentPosition();
        Advance(c.hold_ms - 2.0);
        EXPECT_EQ(P(1).playState(), PlayState::Paused);
        Advance(3.0);
        EXPECT_EQ(grid_->GetState(), GridState::Playing);
        EXPECT_NEAR(P(0).currentPosition(), P(1).currentPosition(), 1e-6);
        EXPECT_GT(P(1).currentPosition(), held_at_s);
    }
}

TEST_F(Sync, ASpeedChangeDuringAHoldEndsItWhenTheMainPlayCellHasCoveredTheLead) {
    Load({10, 10});
    StartAtSpreadPositions({4.0, 4.5});
    ASSERT_EQ(grid_->GetCells()[1].WaitTimer->interval(), 500);
    const double held_at_s = P(1).currentPosition();
    Advance(100);
    // 0.4 s of the lead are left, covered in 0.1 s at four times the speed.
    grid_->SetSpeed(4.0);
    EXPECT_NEAR(grid_->GetCells()[1].WaitTimer->interval(), 100, 1);
    Advance(99);
    EXPECT_EQ(P(1).playState(), PlayState::Paused);
    Advance(1);
    EXPECT_EQ(Count("Cell 1 completed wait, now resuming"), 1);
    EXPECT_EQ(grid_->GetState(), GridState::Playing);
    EXPECT_NEAR(P(0).currentPosition(), held_at_s, 1e-6);
    EXPECT_NEAR(P(1).currentPosition(), held_at_s, 1e-6);
    Advance(1000);
    EXPECT_NEAR(P(0).currentPosition(), held_at_s + 4.0, 1e-6);
    EXPECT_NEAR(P(1).currentPosition(), held_at_s + 4.0, 1e-6);
}

TEST_F(Sync, ANewSetStartsAtNormalSpeed) {
    Load({10, 10});
    grid_->Clear();
    for (FakePlayer* player : made_)
        EXPECT_TRUE(std::none_of(player->calls.begin(), player->calls.end(),
                                 [](const std::string& call) { return call.starts_with("speed"); }))
            << "a grid never sped up tells its players nothing of speed";
    Load({10, 10});
    grid_->SetSpeed(8.0);
    ClearCalls();
    grid_->Clear();
    EXPECT_EQ(grid_->GetSpeed(), 1.0);
    for (FakePlayer* player : made_)
        EXPECT_EQ(player->speed(), 1.0);
    Load({10, 10});
    PlayAndSync();
    Advance(1000);
    EXPECT_EQ(Positions(), std::vector<double>(2, 1.05));
}

TEST_F(Sync, ACellLessThanATenthAheadIsNotHeld) {
    Load({10, 10});
    ClearLog();
    StartAtSpreadPositions({4.0, 4.0625});
    EXPECT_EQ(Log(), (std::vector<std::string>{"grid.Play from 0.00", "PlaySync 4.00 .. 4.06",
                                               "Main play ix: 0",
                                               "cell 1 does not need to wait (very close)"}));
    EXPECT_EQ(grid_->GetState(), GridState::Playing);
    EXPECT_EQ(grid_->GetCells()[1].WaitTimer, nullptr);
}

TEST_F(Sync, PlayersOnOneClockNeedNoHoldAtAll) {
    Load({10, 10, 10, 10});
    ClearLog();
    PlayAndSync();
    EXPECT_EQ(grid_->GetState(), GridState::Playing);
    EXPECT_EQ(Count("cell 3 does not need to wait (very close)"), 1);
    Advance(1000);
    const std::vector<double> positions = Positions();
    EXPECT_EQ(positions, std::vector<double>(4, positions[0]));
}

TEST_F(Sync, TheCellFurthestBehindIsTheMainPlayCell) {
    Load({10, 10, 10});
    StartAtSpreadPositions({4.5, 4.0, 4.0});
    // A tie goes to the first cell.
    EXPECT_EQ(grid_->GetMainIndex(), 1u);
    EXPECT_TRUE(Muted(0));
    EXPECT_FALSE(Muted(1));
    EXPECT_TRUE(Muted(2));
    EXPECT_EQ(Count("cell 0 needs to wait 0.50 s"), 1);
    EXPECT_EQ(Count("cell 2 does not need to wait (very close)"), 1);
}

TEST_F(Sync, StartingWaitsForEveryStartedCell) {
    media_["ch1.wmv"].start_delay_s = 0.3; // a slow start
    Load({10, 10});
    grid_->Play();
    EXPECT_EQ(grid_->GetState(), GridState::Starting);
    Advance(250);
    EXPECT_EQ(grid_->GetState(), GridState::Starting);
    EXPECT_EQ(grid_->GetDisplayType(), 2);
    Advance(100);
    // The late cell is behind by its delay: it becomes the main play cell and the other waits.
    EXPECT_EQ(grid_->GetMainIndex(), 1u);
    EXPECT_EQ(Count("cell 0 needs to wait 0.30 s"), 1);
    Advance(300);
    EXPECT_EQ(grid_->GetState(), GridState::Playing);
    const std::vector<double> positions = Positions();
    EXPECT_EQ(positions, std::vector<double>(2, positions[0]));
}

TEST_F(Sync, PauseWhileCellsAreHeldCancelsTheHoldsAndAligns) {
    Load({10, 10, 10});
    StartAtSpreadPositions({4.0, 4.25, 4.5});
    Advance(100);
    ClearLog();
    grid_->PlayPause();
    EXPECT_EQ(grid_->GetState(), GridState::Paused);
    EXPECT_EQ(grid_->GetDisplayType(), 1);
    EXPECT_EQ(Log(), (std::vector<std::string>{"grid.PlayPause", "pausing at pos 4.10"}));
    for (const ScreenCell& cell : grid_->GetCells())
        EXPECT_EQ(cell.WaitTimer, nullptr);
    EXPECT_EQ(loop_->activeTimers(), 1); // only the check timer
    Advance(1000);
    EXPECT_EQ(Count("Cell 1 completed wait, now resuming"), 0);
    EXPECT_EQ(Positions(), std::vector<double>(3, 4.101));
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(P(i).playState(), PlayState::Paused);

    // Playing again aligns again.
    ClearLog();
    grid_->PlayPause();
    EXPECT_EQ(grid_->GetState(), GridState::Starting);
    Advance(ScreenGrid::kCheckIntervalMs);
    EXPECT_EQ(Count("grid.Play from 4.10"), 1);
    EXPECT_EQ(Count("PlaySync 4.15 .. 4.15"), 1);
    EXPECT_EQ(grid_->GetState(), GridState::Playing);
}

TEST_F(Sync, PauseAndPlayDoNothingInTheWrongState) {
    Load({10, 10});
    grid_->Pause();
    EXPECT_EQ(grid_->GetState(), GridState::Stopped);
    PlayAndSync();
    ClearLog();
    grid_->Play();
    EXPECT_EQ(Log(), std::vector<std::string>{});
    EXPECT_EQ(grid_->GetState(), GridState::Playing);
}

TEST_F(Sync, AChannelShorterThanTheStartIsLeftAloneAndStopped) {
    Load({10, 3});
    grid_->SetPlayPos(5.0);
    EXPECT_EQ(Count("setplaypos out of range for cell 1"), 1);
    EXPECT_EQ(P(1).calls.back(), "stop");
    ClearCalls();
    PlayAndSync();
    EXPECT_EQ(std::count(P(1).calls.begin(), P(1).calls.end(), "play"), 0);
    EXPECT_EQ(P(1).playState(), PlayState::Stopped);
    EXPECT_EQ(grid_->GetState(), GridState::Playing);
    ClearLog();
    grid_->Pause();
    EXPECT_EQ(Log(),
              (std::vector<std::string>{"pausing at pos 5.05", "pos out of range for cell 1"}));
}

TEST_F(Sync, SeekWhilePausedMovesEveryCellThatReachesIt) {
    Load({10, 10, 6});
    PlayAndSync();
    grid_->Pause();
    ClearLog();
    grid_->SetPlayPos(7.0);
    EXPECT_EQ(grid_->GetState(), GridState::Paused);
    EXPECT_EQ(Log(), (std::vector<std::string>{"set playpos 7.00", "Main play ix: 0",
                                               "setplaypos out of range for cell 2"}));
    EXPECT_EQ(Positions(), (std::vector<double>{7.0, 7.0, 0.0}));
    Advance(500);
    EXPECT_EQ(grid_->GetState(), GridState::Paused);
    EXPECT_EQ(grid_->GetPlayPos(), 7.0);
}

TEST_F(Sync, SeekWhilePlayingStartsAgainFromThere) {
    Load({10, 10, 10});
    StartAtSpreadPositions({4.0, 4.25, 4.5});
    ClearLog();
    grid_->SetPlayPos(2.0);
    EXPECT_EQ(grid_->GetState(), GridState::Starting);
    EXPECT_EQ(Log(), (std::vector<std::string>{"set playpos 2.00", "Main play ix: 0",
                                               "grid.Play from 2.00"}));
    for (const ScreenCell& cell : grid_->GetCells())
        EXPECT_EQ(cell.WaitTimer, nullptr);
    Advance(ScreenGrid::kCheckIntervalMs);
    EXPECT_EQ(grid_->GetState(), GridState::Playing);
    EXPECT_EQ(Positions(), std::vector<double>(3, 2.05));
    // The cancelled holds never fire.
    Advance(1000);
    EXPECT_EQ(Count("Cell 1 completed wait, now resuming"), 0);
}

TEST_F(Sync, ASeekBeyondTheFirstChannelsMovesTheMainPlayCellAndTheSound) {
    Load({3, 5, 10, 10});
    PlayAndSync();
    ClearLog();
    grid_->SetPlayPos(6.0);
    EXPECT_EQ(grid_->GetMainIndex(), 2u);
    EXPECT_EQ(Log(),
              (std::vector<std::string>{"set playpos 6.00", "setplaypos out of range for cell 0",
                                        "setplaypos out of range for cell 1", "Main play ix: 2",
                                        "grid.Play from 6.00"}));
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(Muted(i), i != 2) << "cell " << i;
    Advance(ScreenGrid::kCheckIntervalMs);
    EXPECT_EQ(grid_->GetMainIndex(), 2u);
    EXPECT_FALSE(Muted(2));
    EXPECT_DOUBLE_EQ(grid_->GetPlayPos(), 6.05);
}

TEST_F(Sync, TheFirstCellStillPlayingTakesOverAtTheMainPlayCellsEnd) {
    Load({5, 4, 10, 10});
    StartAtSpreadPositions({3.2, 3.0, 3.2, 3.25});
    ASSERT_EQ(grid_->GetMainIndex(), 1u);
    Advance(600); // the holds are over; cell 1 ends 1 s in
    ASSERT_EQ(grid_->GetState(), GridState::Playing);
    ClearLog();
    Advance(500);
    EXPECT_EQ(Log(), (std::vector<std::string>{"Main play screen has reached the end",
                                               "Main play ix: 0"}));
    EXPECT_EQ(grid_->GetMainIndex(), 0u);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(Muted(i), i != 0) << "cell " << i;
    EXPECT_EQ(grid_->GetState(), GridState::Playing);
    // The shown position follows the new main play cell, then cell 2 after cell 0's end.
    EXPECT_DOUBLE_EQ(grid_->GetPlayPos(), P(0).currentPosition());
    EXPECT_GT(grid_->GetPlayPos(), 4.0);
    Advance(900);
    EXPECT_EQ(grid_->GetMainIndex(), 2u);
    EXPECT_FALSE(Muted(2));
    EXPECT_GT(grid_->GetPlayPos(), 5.0);
}

TEST_F(Sync, TheEndOfEveryChannelIsLoggedOnceAndStops) {
    Load({1.0, 1.5});
    PlayAndSync();
    ClearLog();
    Advance(3000);
    EXPECT_EQ(Count("All cells stopped"), 1);
    EXPECT_EQ(grid_->GetState(), GridState::Stopped);
    EXPECT_EQ(grid_->GetDisplayType(), 1);
    // Playing again starts from the main play cell's position, which a stopped player reads as 0.
    ClearLog();
    PlayAndSync();
    EXPECT_EQ(Count("grid.Play from 0.00"), 1);
    EXPECT_EQ(grid_->GetState(), GridState::Playing);
}

TEST_F(Sync, StopStopsEveryCellAndCancelsTheHolds) {
    Load({10, 10, 10});
    StartAtSpreadPositions({4.0, 4.25, 4.5});
    grid_->Stop();
    EXPECT_EQ(grid_->GetState(), GridState::Stopped);
    EXPECT_EQ(loop_->activeTimers(), 1);
    EXPECT_EQ(Positions(), std::vector<double>(3, 0.0));
    Advance(1000);
    EXPECT_EQ(grid_->GetState(), GridState::Stopped);
    EXPECT_EQ(Count("Cell 1 completed wait, now resuming"), 0);
}

TEST_F(Sync, ACellReadingExactlyZeroTakesNoPartInChoosingTheMainPlayCell) {
    media_["ch0.wmv"].fails = true; // reads 0 for ever
    Load({10, 10, 10});
    StartAtSpreadPositions({0.0, 4.25, 4.5});
    EXPECT_EQ(Count("PlaySync 4.25 .. 4.50"), 1);
    EXPECT_EQ(grid_->GetMainIndex(), 1u);
    EXPECT_EQ(Count("cell 2 needs to wait 0.25 s"), 1);
    EXPECT_EQ(grid_->GetCells()[0].LastPos, 0.0);
}

// --- Starting together: no cell moves on while another still shows an older picture ---

int PlayCalls(const FakePlayer& player) {
    return static_cast<int>(std::count(player.calls.begin(), player.calls.end(), "play"));
}

// However the start comes (the first play, one while a cell is still opening, a seek while
// playing, a resume), the cells start at one instant once the slowest has its picture at the
// start position and the few after it, and then need no hold. The pictures change as soon as all
// are shown.
TEST_F(Sync, TheCellsStartTogetherOnceEveryOneIsReadyToRunFromItsStartPicture) {
    enum class Start { First, FirstWhileOpening, SeekWhilePlaying, Resume };
    struct Slow {
        double show_delay_s;
        double stock_delay_s;
    };
    for (const Start start :
         {Start::First, Start::FirstWhileOpening, Start::SeekWhilePlaying, Start::Resume})
        for (const Slow slow : {Slow{0.3, 0.0}, Slow{0.0, 0.3}, Slow{0.1, 0.2}}) {
            SCOPED_TRACE(::testing::Message()
                         << "start " << static_cast<int>(start) << ", shown after "
                         << slow.show_delay_s << " s, stocked " << slow.stock_delay_s
                         << " s later");
            grid_->Clear();
            media_.clear();
            // Every cell still opening when the grid starts; the slow one's open takes the time
            // its picture would.
            if (start == Start::FirstWhileOpening) {
                media_["ch0.wmv"].open_delay_s = 0.02;
                media_["ch1.wmv"].open_delay_s = slow.show_delay_s;
                media_["ch2.wmv"].open_delay_s = 0.02;
            }
            // A resume waits only for a cell the pause had to seek: the slow one's picture on show
            // has fallen behind.
            if (start == Start::Resume)
                media_["ch1.wmv"].picture_lag_s = 1.0;
            Load({10, 10, 10});
            if (start == Start::SeekWhilePlaying || start == Start::Resume) {
                PlayAndSync();
                Advance(500);
            }
            if (start != Start::FirstWhileOpening)
                media_["ch1.wmv"].show_delay_s = slow.show_delay_s;
            media_["ch1.wmv"].stock_delay_s = slow.stock_delay_s;
            ClearCalls();
            ClearLog();
            switch (start) {
            case Start::First:
            case Start::FirstWhileOpening:
                grid_->Play();
                break;
            case Start::SeekWhilePlaying:
                grid_->SetPlayPos(5.0);
                break;
            case Start::Resume:
                grid_->Pause();
                grid_->Play();
                break;
            }
            const double from = grid_->GetPlayFrom();
            const int shown_ms = static_cast<int>(std::lround(slow.show_delay_s * 1000.0));
            if (slow.stock_delay_s > 0.0) {
                Advance(shown_ms + 25); // the quick opens, too
                EXPECT_FALSE(P(0).pictureFrozen()) << "every picture is shown";
                Advance(265 - shown_ms);
            } else {
                Advance(290);
            }
            EXPECT_EQ(grid_->GetState(), GridState::Starting);
            EXPECT_EQ(grid_->GetDisplayType(), 2);
            EXPECT_EQ(Positions(), std::vector<double>(3, std::round(from * 1000.0) / 1000.0));
            for (std::size_t i = 0; i < 3; ++i)
                EXPECT_EQ(PlayCalls(P(i)), 0) << "cell " << i;
            Advance(10 + ScreenGrid::kCheckIntervalMs);
            for (std::size_t i = 0; i < 3; ++i)
                EXPECT_EQ(PlayCalls(P(i)), 1) << "cell " << i;
            EXPECT_EQ(grid_->GetState(), GridState::Playing);
            EXPECT_EQ(grid_->GetWaitCount(), 0);
            EXPECT_EQ(Count("cell 1 does not need to wait (very close)"), 1);
            EXPECT_EQ(Count("cell 2 does not need to wait (very close)"), 1);
            const std::vector<double> positions = Positions();
            EXPECT_EQ(positions, std::vector<double>(3, positions[0]));
            EXPECT_GT(positions[0], from);
        }
}

// A cell still without its picture after the wait starts when it has it, behind the others,
// which are then held for its lag as for any cell behind; one that never gets it keeps the grid
// Starting, as a cell that never moves does, until a pause takes the grid out of it.
TEST_F(Sync, ACellWithoutItsPictureAfterTheWaitStartsLateAndTheOthersAreHeldForIt) {
    Load({10, 10, 10});
    PlayAndSync();
    media_["ch2.wmv"].show_delay_s = 1.4;
    ClearLog();
    grid_->SetPlayPos(5.0);
    ClearCalls();
    Advance(ScreenGrid::kStartPictureWaitMs);
    EXPECT_EQ(Count("cell 2 shows no picture yet and starts late"), 1);
    EXPECT_EQ(PlayCalls(P(0)), 1);
    EXPECT_EQ(PlayCalls(P(1)), 1);
    EXPECT_EQ(PlayCalls(P(2)), 0);
    EXPECT_EQ(grid_->GetState(), GridState::Starting);
    Advance(450);
    EXPECT_EQ(PlayCalls(P(2)), 1);
    EXPECT_EQ(grid_->GetMainIndex(), 2u);
    EXPECT_EQ(Count("cell 0 needs to wait 0.40 s"), 1);
    EXPECT_EQ(Count("cell 1 needs to wait 0.40 s"), 1);
    EXPECT_EQ(Count("cell 2 shows no picture yet and starts late"), 1);
    Advance(400);
    EXPECT_EQ(grid_->GetState(), GridState::Playing);
    const std::vector<double> positions = Positions();
    EXPECT_EQ(positions, std::vector<double>(3, positions[0]));

    media_["ch2.wmv"].show_delay_s = -1.0;
    grid_->SetPlayPos(2.0);
    ClearCalls();
    Advance(5000);
    EXPECT_EQ(grid_->GetState(), GridState::Starting);
    EXPECT_EQ(PlayCalls(P(2)), 0);
    grid_->Pause();
    EXPECT_EQ(grid_->GetState(), GridState::Paused);
}

// A cell that shows its start picture but is slow to decode the ones after it holds the others
// only for the wait: then all start together, and none is late.
TEST_F(Sync, ACellShortOfPicturesHoldsTheStartOnlyForTheWait) {
    Load({10, 10, 10});
    PlayAndSync();
    media_["ch2.wmv"].stock_delay_s = -1.0;
    ClearLog();
    grid_->SetPlayPos(5.0);
    ClearCalls();
    Advance(ScreenGrid::kStartPictureWaitMs - 10);
    EXPECT_EQ(grid_->GetState(), GridState::Starting);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(PlayCalls(P(i)), 0) << "cell " << i;
    Advance(10 + ScreenGrid::kCheckIntervalMs);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(PlayCalls(P(i)), 1) << "cell " << i;
    EXPECT_EQ(Count("cell 2 shows no picture yet and starts late"), 0);
    EXPECT_EQ(grid_->GetState(), GridState::Playing);
    const std::vector<double> positions = Positions();
    EXPECT_EQ(positions, std::vector<double>(3, positions[0]));
}

// Pause, stop and a seek end the wait for the start pictures: no cell starts on its own later,
// nor with the next start when that start leaves it alone.
TEST_F(Sync, PauseStopAndSeekEndTheWaitForTheStartPictures) {
    enum class Then { Pause, Stop, SeekWhilePaused, SeekBeyondTheSecondChannelAndPlay };
    for (const Then then : {Then::Pause, Then::Stop, Then::SeekWhilePaused,
                            Then::SeekBeyondTheSecondChannelAndPlay}) {
        SCOPED_TRACE(static_cast<int>(then));
        grid_->Clear();
        media_.clear();
        Load({10, 6});
        PlayAndSync();
        media_["ch1.wmv"].show_delay_s = 0.3;
        grid_->SetPlayPos(5.0);
        Advance(100);
        ClearCalls();
        GridState expected = GridState::Paused;
        switch (then) {
        case Then::Pause:
            grid_->Pause();
            break;
        case Then::Stop:
            grid_->Stop();
            expected = GridState::Stopped;
            break;
        case Then::SeekWhilePaused:
            grid_->Pause();
            grid_->SetPlayPos(7.0);
            break;
        case Then::SeekBeyondTheSecondChannelAndPlay:
            grid_->Pause();
            grid_->SetPlayPos(8.0);
            grid_->Play();
            expected = GridState::Playing;
            break;
        }
        // Short of the first channel's end, at 10 s: played from 8 s, the grid ends with it.
        Advance(1900);
        EXPECT_EQ(PlayCalls(P(0)), then == Then::SeekBeyondTheSecondChannelAndPlay ? 1 : 0);
        EXPECT_EQ(PlayCalls(P(1)), 0);
        EXPECT_EQ(grid_->GetState(), expected);
    }
}

// Cells that are sought keep their old pictures until every one has its new picture, so that all
// change at once; one that ends before the new position does not hold the others, and one that
// never gets its picture holds them only for kThawWaitMs, however often the grid is sought again.
TEST_F(Sync, CellsSoughtTogetherChangeTheirPicturesTogether) {
    struct Case {
        const char* name;
        bool playing;        // sought while playing, else while paused
        double slow_delay_s; // the show delay of cell 1; negative: it never shows its picture
        double thawed_at_ms; // when the cells thaw, from the seek (to within a check tick)
    };
    const Case cases[] = {
        {"paused, one cell slow", false, 0.2, 200},
        {"playing, one cell slow", true, 0.2, 200},
        {"one cell never shows", false, -1.0, ScreenGrid::kThawWaitMs},
    };
    const auto frozen = [&] {
        std::vector<bool> result;
        for (std::size_t i = 0; i < grid_->GetCells().size(); ++i)
            result.push_back(P(i).pictureFrozen());
        return result;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        grid_->Clear();
        media_.clear();
        Load({10, 10, 10, 3});
        PlayAndSync();
        if (!c.playing)
            grid_->Pause();
        media_["ch1.wmv"].show_delay_s = c.slow_delay_s;
        grid_->SetPlayPos(5.0);
        EXPECT_EQ(frozen(), std::vector<bool>(4, true));
        // Sought again meanwhile: the first seek's deadline stands.
        Advance(c.thawed_at_ms / 2);
        grid_->SetPlayPos(6.0);
        Advance(c.thawed_at_ms / 2 - 5);
        EXPECT_EQ(frozen(), std::vector<bool>(4, true));
        Advance(5 + ScreenGrid::kCheckIntervalMs);
        EXPECT_EQ(frozen(), std::vector<bool>(4, false));
    }
    // A stop, and a start from stopped cells, which are put on the start position first.
    media_["ch1.wmv"].show_delay_s = 0.2;
    grid_->SetPlayPos(2.0);
    grid_->Stop();
    EXPECT_EQ(frozen(), std::vector<bool>(4, false));
    grid_->Play();
    EXPECT_EQ(frozen(), std::vector<bool>(4, true));
    Advance(200 + ScreenGrid::kCheckIntervalMs);
    EXPECT_EQ(frozen(), std::vector<bool>(4, false));
    EXPECT_EQ(grid_->GetState(), GridState::Playing);
}

// A cell waited for that fails instead of showing its picture does not hold up the others.
TEST_F(Sync, ACellThatFailsBeforeShowingItsStartPictureDoesNotHoldUpTheOthers) {
    Load({10, 10});
    media_["ch0.wmv"].show_delay_s = -1.0;
    grid_->SetPlayPos(3.0);
    grid_->Play();
    Advance(120);
    EXPECT_EQ(PlayCalls(P(1)), 0);
    P(0).fail();
    Advance(ScreenGrid::kCheckIntervalMs);
    EXPECT_EQ(PlayCalls(P(1)), 1);
    Advance(ScreenGrid::kCheckIntervalMs);
    EXPECT_EQ(grid_->GetState(), GridState::Playing);
    EXPECT_EQ(grid_->GetMainIndex(), 1u);
    EXPECT_EQ(Count("cell 0 has ended or failed and is not held"), 1);
}

// --- Where the grid has to cope with players that end, fail or stop early ---

// A started cell that ends or fails before a tick sees it move does not keep the grid Starting,
// and is never held.
TEST_F(Sync, AStartedCellThatEndsOrFailsDoesNotHoldUpTheStart) {
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "fails" : "ends");
        grid_->Clear();
        media_.clear();
        media_["ch1.wmv"].start_delay_s = 0.2;
        Load({5, 10});
        grid_->SetPlayPos(4.97);
        grid_->Play();
        Advance(10);
        if (fails)
            P(0).fail();
        Advance(300);
        EXPECT_EQ(grid_->GetState(), GridState::Playing);
        EXPECT_EQ(grid_->GetMainIndex(), 1u);
        EXPECT_EQ(Count("cell 0 has ended or failed and is not held"), 1);
        EXPECT_EQ(grid_->GetCells()[0].WaitTimer, nullptr);
        ClearLog();
    }
}

// A start at the very end starts no cell: the grid stops rather than showing Starting for ever.
TEST_F(Sync, PlayThatStartsNoCellEndsStopped) {
    Load({4, 6});
    for (const bool playing : {false, true}) {
        SCOPED_TRACE(playing ? "seek while playing" : "seek, then play");
        grid_->Stop();
        if (playing)
            PlayAndSync();
        ClearLog();
        grid_->SetPlayPos(6.0);
        if (!playing)
            grid_->PlayPause();
        EXPECT_EQ(grid_->GetState(), GridState::Stopped);
        EXPECT_EQ(grid_->GetDisplayType(), 1);
        EXPECT_EQ(Count("grid.Play from 6.00"), 1);
        EXPECT_EQ(Count("All cells stopped"), 1);
        EXPECT_EQ(P(0).playState(), PlayState::Stopped);
        EXPECT_EQ(P(1).playState(), PlayState::Stopped);
        Advance(200);
        EXPECT_EQ(Count("All cells stopped"), 1);
    }
}

// A cell that Play did not start (its channel ends exactly at the start) cannot become the main
// play cell through the position it was left at.
TEST_F(Sync, ACellNotStartedIsStoppedBeforeThePositionsAreRead) {
    Load({5, 10, 10});
    PlayAndSync();
    grid_->SetPlayPos(5.0); // cell 0 reaches 5.0 exactly, so it is the main play cell for now
    EXPECT_EQ(grid_->GetMainIndex(), 0u);
    Advance(ScreenGrid::kCheckIntervalMs);
    EXPECT_EQ(Count("PlaySync 5.05 .. 5.05"), 1);
    EXPECT_EQ(grid_->GetMainIndex(), 1u);
    EXPECT_FALSE(Muted(1));
    EXPECT_TRUE(Muted(0));
    EXPECT_EQ(P(0).currentPosition(), 0.0);
    EXPECT_DOUBLE_EQ(grid_->GetPlayPos(), 5.05);
}

// The main play cell's channel ends while others are held: the sound and the shown position go
// to the first cell playing, else to the first held one.
TEST_F(Sync, TheMainPlayCellsEndWhileWaitingHandsOver) {
    struct Case {
        std::vector<double> positions;
        unsigned next_main;
    };
    for (const Case& c : {Case{{4.0, 4.25, 4.5}, 1u}, Case{{4.0, 4.25, 4.5, 4.05}, 3u}}) {
        SCOPED_TRACE(c.next_main);
        grid_->Clear();
        std::vector<double> durations(c.positions.size(), 10.0);
        durations[0] = 4.2;
        Load(durations);
        StartAtSpreadPositions(c.positions);
        ASSERT_EQ(grid_->GetState(), GridState::Waiting);
        ClearLog();
        Advance(210);
        EXPECT_EQ(Log(),
                  (std::vector<std::string>{"Main play screen has reached the end",
                                            "Main play ix: " + std::to_string(c.next_main)}));
        EXPECT_EQ(grid_->GetMainIndex(), c.next_main);
        EXPECT_FALSE(Muted(c.next_main));
        EXPECT_GT(grid_->GetPlayPos(), 4.2);
        Advance(300);
        EXPECT_EQ(grid_->GetState(), GridState::Playing);
        EXPECT_GT(grid_->GetPlayPos(), 4.5);
    }
}

// A cell given out again starts without the position of the set it showed before.
TEST_F(Sync, ACellGivenOutAgainForgetsItsLastPosition) {
    Load({10, 10, 10});
    StartAtSpreadPositions({4.0, 4.25, 4.5});
    grid_->Clear();
    Load({7, 8});
    for (const ScreenCell& cell : grid_->GetCells())
        EXPECT_EQ(cell.LastPos, 0.0);
    EXPECT_EQ(grid_->GetCells()[0].ChannelDuration, 7.0);
    EXPECT_EQ(grid_->GetCells()[1].ChannelDuration, 8.0);
}

// A player that raises while opening its file keeps its cell one of the 32, freed with the rest.
TEST_F(Sync, ACellWhosePlayerRaisesWhileOpeningIsNotLost) {
    FillSet({10, 10, 10});
    media_["ch1.wmv"].throws = true;
    EXPECT_THROW(grid_->Render(), std::runtime_error);
    EXPECT_EQ(grid_->GetCells().size(), 2u);
    EXPECT_EQ(grid_->GetCells().size() + grid_->GetSpares().size(), 32u);
    std::vector<std::shared_ptr<bool>> destroyed;
    for (FakePlayer* player : made_)
        destroyed.push_back(player->destroyed);
    grid_.reset();
    EXPECT_EQ(std::count_if(destroyed.begin(), destroyed.end(), [](auto& d) { return *d; }), 32);
}

// Muted, no cell is heard whatever cell would be; unmuted, the one that would be is. The volume
// is every player's and stays for the next set.
TEST_F(Sync, MutedNoCellIsHeardAndTheVolumeStaysForTheNextSet) {
    Load({3, 10, 10});
    PlayAndSync();
    grid_->SetMuted(true);
    EXPECT_TRUE(grid_->GetMuted());
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(Muted(i)) << "cell " << i;
    grid_->SetPlayPos(5.0); // a new main play cell: still none heard
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(Muted(i)) << "cell " << i;
    grid_->SetMuted(false);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(Muted(i), i != grid_->GetHeardCell()) << "cell " << i;
    EXPECT_EQ(grid_->GetHeardCell(), 1u);

    grid_->SetVolume(0.8);
    EXPECT_DOUBLE_EQ(grid_->GetVolume(), 0.8);
    grid_->SetVolume(1.7);
    EXPECT_DOUBLE_EQ(grid_->GetVolume(), 1.0) << "no louder than recorded";
    grid_->SetVolume(0.3);
    for (FakePlayer* player : made_)
        EXPECT_DOUBLE_EQ(player->volume(), 0.3);
    grid_->Clear();
    Load({10, 10, 10, 10});
    EXPECT_DOUBLE_EQ(grid_->GetVolume(), 0.3);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(P(i).volume(), 0.3) << "cell " << i;
}

} // namespace
