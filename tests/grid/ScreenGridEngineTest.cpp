// The grid on the engine's own players and Qt's timers, with generated 4-channel sets: it plays,
// aligns, pauses, seeks and stops, and every cell shows the same frame after each start and seek
// and on each return from an enlarged cell.
#include "GridOnEngine.h"
#include "GridReview.h"
#include "Logger.h"
#include "MediaGridPlayer.h"
#include "PlayerTestSupport.h"
#include "ScreenGrid.h"
#include "VideoSet.h"
#include "VideoWidget.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>

namespace {

using playertest::waitFor;

// A generated 176 x 144 channel without sound; empty when it could not be made.
QString SilentQcif(const std::string& name, double duration_s) {
    fixture::WmvSpec spec;
    spec.width = 176;
    spec.height = 144;
    spec.duration_s = duration_s;
    spec.audio = false;
    return playertest::fixturePath(name, spec);
}

TEST_F(GridOnEngine, FourChannelsPlayAlignPauseSeekAndStopInStep) {
    Load({4.0, 4.0, 4.0, 4.0});
    ASSERT_EQ(grid_.GetColumns(), 2u);
    grid_.Play();
    ASSERT_TRUE(WaitForState(GridState::Playing));
    // On one clock the cells agree from the start: nothing is held.
    const std::vector<std::string> log = Log();
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& line) {
                                return line.ends_with("does not need to wait (very close)");
                            }),
              3);
    EXPECT_EQ(grid_.GetWaitCount(), 0);
    // Started at one instant, the cells read one position: the first of them is furthest behind.
    EXPECT_EQ(grid_.GetMainIndex(), 0u);
    ExpectTheSameFrameEverywhere(400);

    grid_.PlayPause();
    ASSERT_EQ(grid_.GetState(), GridState::Paused);
    const double paused_at = grid_.GetPlayPos();
    EXPECT_GT(paused_at, 0.5);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(grid_.GetCells()[i].Player->currentPosition(), paused_at);
    EXPECT_TRUE(waitFor([&] {
        return Shown() == std::vector<double>(4, Shown()[0]) && Shown()[0] >= 0.0;
    })) << "every cell shows one frame";

    // A seek while paused shows the frame at the new position everywhere and stays paused.
    grid_.SetPlayPos(2.0);
    EXPECT_EQ(grid_.GetState(), GridState::Paused);
    EXPECT_TRUE(waitFor([&] { return Shown() == std::vector<double>(4, 2.0); }));
    EXPECT_EQ(grid_.GetPlayPos(), 2.0);

    grid_.PlayPause();
    ASSERT_TRUE(WaitForState(GridState::Playing));
    ExpectTheSameFrameEverywhere(300);

    // A seek while playing goes through Starting again and lands everywhere at once.
    grid_.SetPlayPos(1.0);
    EXPECT_EQ(grid_.GetState(), GridState::Starting);
    ASSERT_TRUE(WaitForState(GridState::Playing));
    EXPECT_LT(grid_.GetPlayPos(), 1.5);
    // The cells started only once each showed its picture there: none still shows one from
    // before the seek (the frame covering 1.0 s starts up to a frame earlier).
    if (kRealTime) {
        for (const double shown : Shown()) {
            EXPECT_GE(shown, 1.0 - 0.04);
            EXPECT_LT(shown, 1.5);
        }
    }
    ExpectTheSameFrameEverywhere(300);

    grid_.Stop();
    EXPECT_EQ(grid_.GetState(), GridState::Stopped);
    EXPECT_EQ(grid_.GetPlayPos(), 0.0);
    EXPECT_EQ(grid_.GetDisplayType(), 1);

    // Played to the end: every cell stops, which is logged once.
    grid_.SetPlayPos(3.5);
    grid_.Play();
    ASSERT_TRUE(WaitForState(GridState::Stopped, 5000));
    EXPECT_EQ(Count("All cells stopped"), 1);
}

// Steps both ways on channels of 25 and 15 frames a second: the 25 one shows each step's frame,
// the other its picture at or before the same instant; holding the step-back key goes back
// through consecutive pictures, none skipped.
TEST_F(GridOnEngine, StepsShowOneInstantOnChannelsOfDifferentRates) {
    LoadRates({25, 15});
    GridReview review(grid_);
    grid_.SetPlayPos(2.0);
    ASSERT_TRUE(waitFor([&] { return Shown() == std::vector<double>{2.0, 2.0}; }));
    const auto expect_instant = [&](double instant_s) {
        ASSERT_TRUE(waitFor([&] {
            const std::vector<double> shown = Shown();
            return grid_.AllShown() && std::abs(shown[0] - instant_s) < 0.0015;
        })) << "the 25 frames a second channel at "
            << instant_s;
        const double other_s = Shown()[1];
        EXPECT_LE(other_s, instant_s + 0.0015) << instant_s;
        EXPECT_GT(other_s, instant_s - 1.0 / 15) << instant_s;
    };
    for (const int frames : {-1, -1, -1, 1, 1, 1, 1, -1}) {
        const auto step = review.StepFrames(frames, false);
        ASSERT_TRUE(step);
        expect_instant(step->position_s);
    }
    // Held: each repeat once the cells show the last step, over a key frame (at 1 s).
    double last_s = grid_.GetPlayPos();
    for (int i = 0; i < 40; ++i) {
        std::optional<GridReview::Step> step;
        ASSERT_TRUE(waitFor([&] { return (step = review.StepFrames(-1, true)).has_value(); }));
        EXPECT_NEAR(step->position_s, last_s - 0.04, 0.0015) << "no picture skipped";
        last_s = step->position_s;
        expect_instant(last_s);
    }
    EXPECT_LT(last_s, 1.0);
    // Playing on runs from the stepped position.
    grid_.Play();
    ASSERT_TRUE(WaitForState(GridState::Playing));
    EXPECT_GE(grid_.GetPlayPos(), last_s);
    EXPECT_LT(grid_.GetPlayPos(), last_s + 0.5);
}

// Channels cut from one footage 30, 42, 0 and 106 frames in, offset by their cuts (the third
// one earliest, 1.2 s before the first): after seeks, steps and a start every cell that has a
// picture shows the same frame of the footage, the others none, and a late one joins in step.
TEST_F(GridOnEngine, OffsetChannelsShowOneFrameOfTheirFootage) {
    const int cuts[] = {30, 42, 0, 106};
    for (const int cut : cuts) {
        fixture::WmvSpec spec;
        spec.width = 176;
        spec.height = 144;
        spec.duration_s = 4.0;
        spec.audio = false;
        spec.first_index = cut;
        const QString path = playertest::fixturePath("grid-cut-" + std::to_string(cut), spec);
        ASSERT_FALSE(path.isEmpty());
        set_.Channels.push_back({path.toStdString(), spec.duration_s, 176, 144, 25.0});
    }
    set_.MaxDuration = 4.0;
    set_.MaxWidth = 176;
    set_.MaxHeight = 144;
    set_.NameChannels();
    grid_.Render();
    grid_.SetOffsets({0.0, 0.48, -1.2, 3.04});
    // Channel 2 spans grid times 0 to 4 s, channel 3 4.24 to 8.24 s.
    ASSERT_NEAR(grid_.GetDuration(), 8.24, 1e-9);
    // The footage frame each cell shows; -1 for none.
    const auto footage = [&] {
        std::vector<int> frames;
        for (std::size_t i = 0; i < grid_.GetCells().size(); ++i) {
            const VideoPicturePtr picture = Widget(i).picture();
            frames.push_back(
                picture ? fixture::frameIndexAt(picture->image.constBits(),
                                                static_cast<int>(picture->image.bytesPerLine()), 4,
                                                picture->image.width(), picture->image.height())
                        : -1);
        }
        return frames;
    };
    const auto expect_footage = [&](std::vector<int> expected) {
        EXPECT_TRUE(waitFor([&] { return footage() == expected; }))
            << "cells show " << testing::PrintToString(footage()) << ", not "
            << testing::PrintToString(expected);
    };
    grid_.SetPlayPos(2.0);
    expect_footage({50, 50, 50, -1});
    GridReview review(grid_);
    for (const int frames : {1, 1, -1}) {
        ASSERT_TRUE(review.StepFrames(frames, false));
        ASSERT_TRUE(waitFor([&] { return grid_.AllShown(); }));
    }
    expect_footage({51, 51, 51, -1});
    grid_.SetPlayPos(4.5);
    expect_footage({112, 112, -1, 112});

    // Played from before channel 3's start: it joins the others on their frame.
    grid_.SetPlayPos(4.1);
    expect_footage({102, 102, -1, -1});
    grid_.Play();
    ASSERT_TRUE(WaitForState(GridState::Playing));
    int compared = 0;
    std::vector<int> last = footage();
    // Whether cell i shows the frame of its own clock, read after its picture: on a starved
    // machine a cell's picture may come after its time, which says nothing of the grid keeping
    // the cells' clocks in step; a cell that showed its picture too soon shows its clock's frame.
    const auto on_time = [&](std::size_t i) {
        const double own_s = grid_.GetCells()[i].Player->currentPosition();
        return last[i] == cuts[i] + static_cast<int>(std::floor(own_s * 25.0 + 1e-6));
    };
    QDeadlineTimer deadline(700);
    while (!deadline.hasExpired()) {
        playertest::spin(1);
        if (footage() == last)
            continue;
        playertest::spin(10);
        last = footage();
        if (!kRealTime)
            continue;
        ++compared;
        EXPECT_EQ(last[2], -1) << "channel 2 has ended";
        if (on_time(0) && on_time(1)) {
            EXPECT_EQ(last[0], last[1]) << testing::PrintToString(last);
        }
        if (last[3] >= 0 && on_time(3) && on_time(0)) {
            EXPECT_EQ(last[3], last[0]) << testing::PrintToString(last);
        }
    }
    if (kRealTime) {
        EXPECT_GT(compared, 5) << "the pictures hardly moved";
        EXPECT_EQ(last[3], last[0]) << "channel 3 joined";
    }
}

// The grid sees a player's state changes later, from the event loop, and sees the end of the
// media as such although the player has already settled at Stopped.
TEST(MediaGridPlayer, ReportsStateChangesQueuedWithTheStateTheyReported) {
    const QString path = SilentQcif("grid-adapter", 0.5);
    ASSERT_FALSE(path.isEmpty());
    QWidget panel;
    panel.resize(200, 150);
    panel.show();
    MediaGridPlayer player(panel, nullptr);
    std::vector<PlayState> seen;
    bool inside_call = false;
    player.setPlayStateChangeHandler([&] {
        EXPECT_FALSE(inside_call);
        seen.push_back(player.playState());
    });
    inside_call = true;
    player.setURL(path.toStdString());
    inside_call = false;
    ASSERT_TRUE(waitFor([&] { return player.playState() == PlayState::Stopped; }));
    EXPECT_EQ(player.mediaPlayer().autoStart(), false);
    EXPECT_EQ(player.videoWidget()->size(), panel.size()) << "the picture fills the panel";
    seen.clear();
    inside_call = true;
    player.play(MasterClock::now());
    inside_call = false;
    ASSERT_TRUE(waitFor([&] { return seen.size() >= 3; }));
    EXPECT_EQ(seen, (std::vector<PlayState>{PlayState::Playing, PlayState::MediaEnded,
                                            PlayState::Stopped}));
    EXPECT_EQ(player.playState(), PlayState::Stopped);
}

TEST_F(GridOnEngine, TheNextCellTakesOverWhenTheMainPlayCellsChannelEnds) {
    Load({1.0, 2.0, 2.0, 2.0});
    grid_.Play();
    ASSERT_TRUE(WaitForState(GridState::Playing));
    ASSERT_EQ(grid_.GetMainIndex(), 0u);
    ASSERT_TRUE(waitFor([&] { return grid_.GetMainIndex() == 1u; }, 3000));
    EXPECT_EQ(Count("Main play screen has reached the end"), 1);
    EXPECT_EQ(grid_.GetState(), GridState::Playing);
    EXPECT_GT(grid_.GetPlayPos(), 0.9);
    EXPECT_FALSE(static_cast<MediaGridPlayer&>(*grid_.GetCells()[1].Player).mediaPlayer().mute());
    EXPECT_TRUE(static_cast<MediaGridPlayer&>(*grid_.GetCells()[0].Player).mediaPlayer().mute());
    ASSERT_TRUE(WaitForState(GridState::Stopped, 3000));
    EXPECT_EQ(Count("All cells stopped"), 1);
}

TEST_F(GridOnEngine, PlayersStartedAndPausedAtOneInstantHoldOnePosition) {
    Load({2.0, 2.0, 2.0});
    ASSERT_TRUE(waitFor([&] {
        return std::all_of(
            grid_.GetCells().begin(), grid_.GetCells().end(),
            [](const ScreenCell& c) { return c.Player->playState() == PlayState::Stopped; });
    }));
    const MasterClock::TimePoint start = MasterClock::now();
    for (const ScreenCell& cell : grid_.GetCells())
        cell.Player->play(start);
    const MasterClock::TimePoint stop = MasterClock::after(start, 0.25);
    playertest::spin(300);
    for (const ScreenCell& cell : grid_.GetCells())
        cell.Player->pause(stop);
    for (const ScreenCell& cell : grid_.GetCells())
        EXPECT_DOUBLE_EQ(cell.Player->currentPosition(), 0.25);
}

// File names are bytes: a channel named by bytes that are not valid UTF-8 (so on the command line,
// or extracted into such a folder) is opened as it is, not as the text Qt would make of it.
TEST_F(GridOnEngine, AChannelWhoseNameIsNotValidUtf8Plays) {
    const QString source = SilentQcif("grid-bytes", 1.0);
    ASSERT_FALSE(source.isEmpty());
    const std::string folder = QFile::encodeName(folder_.path()).toStdString();
    const std::vector<std::string> names = {folder + "/cam\xff 1.wmv",
                                            folder + "/\xe9t\xe9 cam 2.wmv"};
    for (const std::string& name : names) {
        ASSERT_TRUE(std::filesystem::copy_file(QFile::encodeName(source).toStdString(), name));
        set_.Channels.push_back({name, 1.0, 176, 144});
    }
    set_.MaxDuration = 1.0;
    set_.MaxWidth = 176;
    set_.MaxHeight = 144;
    set_.NameChannels();
    grid_.Render();
    grid_.Play();
    ASSERT_TRUE(WaitForState(GridState::Playing));
    ASSERT_TRUE(waitFor([&] { return Widget(0).picture() && Widget(1).picture(); }));
    for (std::size_t i = 0; i < names.size(); ++i) {
        const MediaPlayer& player =
            static_cast<MediaGridPlayer&>(*grid_.GetCells()[i].Player).mediaPlayer();
        EXPECT_EQ(player.errorString(), QString()) << i;
        // The name as people read it: what is not text shows as replacement characters.
        EXPECT_TRUE(player.URL().contains(QChar::ReplacementCharacter)) << i;
    }
    for (const std::string& line : Log())
        EXPECT_EQ(line.find("Player cannot open"), std::string::npos) << line;
}

TEST_F(GridOnEngine, ClearClosesEveryPlayer) {
    Load({2.0, 2.0});
    grid_.Play();
    ASSERT_TRUE(WaitForState(GridState::Playing));
    ASSERT_TRUE(waitFor([&] { return Widget(0).picture() && Widget(1).picture(); }));
    grid_.Clear();
    for (const ScreenCell& cell : grid_.GetSpares()) {
        EXPECT_EQ(cell.Player->playState(), PlayState::Undefined);
        // A cell handed out again starts black, not with the last set's picture.
        EXPECT_EQ(static_cast<MediaGridPlayer&>(*cell.Player).videoWidget()->picture(), nullptr);
    }
    EXPECT_EQ(grid_.GetDisplayType(), -1);
}

} // namespace

namespace {

std::int64_t PicturesPresented(const ScreenCell& cell) {
    return static_cast<MediaGridPlayer&>(*cell.Player)
        .mediaPlayer()
        .statistics()
        .pictures_presented;
}

// One cell enlarged while playing: the hidden cells play on without a picture made for them, and
// on the return show the enlarged cell's frame at once; paused, the held frame comes back at once.
TEST_F(GridOnEngine, AnEnlargedCellPlaysAloneOnScreenAndTheGridReturnsInStep) {
    Load({6.0, 6.0, 6.0, 6.0});
    grid_.Play();
    ASSERT_TRUE(WaitForState(GridState::Playing));
    ExpectTheSameFrameEverywhere(300);

    ASSERT_TRUE(grid_.SetEnlargedCell(0u));
    // A picture on its way when the cell was hidden may still be handed out.
    playertest::spin(100);
    std::vector<std::int64_t> presented;
    for (const ScreenCell& cell : grid_.GetCells())
        presented.push_back(PicturesPresented(cell));
    const VideoPicturePtr before = Widget(0).picture();
    playertest::spin(1000);
    for (std::size_t i = 1; i < 4; ++i) {
        EXPECT_EQ(PicturesPresented(grid_.GetCells()[i]), presented[i]) << "cell " << i;
        EXPECT_EQ(Widget(i).picture(), nullptr) << "cell " << i;
    }
    EXPECT_GT(PicturesPresented(grid_.GetCells()[0]), presented[0] + 12);
    ASSERT_NE(Widget(0).picture(), nullptr);
    EXPECT_EQ(Widget(0).picture()->fitted_to, panel_.size()) << "made at the whole panel's size";
    EXPECT_NE(Widget(0).picture(), before);

    ASSERT_TRUE(grid_.SetEnlargedCell(std::nullopt));
    ASSERT_TRUE(WaitForState(GridState::Playing));
    // Shown again, the cells have their pictures as the grid moves on, not a second later once
    // their players are past the places queued while hidden; they kept the clock: their pictures
    // are those of the enlarged cell.
    EXPECT_TRUE(waitFor(
        [&] {
            const std::vector<double> shown = Shown();
            return *std::min_element(shown.begin(), shown.end()) >= 0.0;
        },
        200))
        << testing::PrintToString(Shown());
    ExpectTheSameFrameEverywhere(400);

    grid_.PlayPause();
    ASSERT_EQ(grid_.GetState(), GridState::Paused);
    // The pause shows the picture whose frame holds the paused instant. A cell's picture counts
    // as shown once it is on screen, a moment after the cell has said so: until then every cell
    // may still show the picture before it, all alike.
    const double paused_s = grid_.GetPlayPos();
    const double paused_frame_s = std::floor((paused_s + 0.0005) * 25.0) / 25.0;
    ASSERT_TRUE(waitFor([&] {
        const std::vector<double> shown = Shown();
        return grid_.AllShown() && std::all_of(shown.begin(), shown.end(), [&](double shown_s) {
                   return std::abs(shown_s - paused_frame_s) < 1e-6;
               });
    })) << testing::PrintToString(Shown())
        << " paused at " << paused_s;
    const double paused_on = Shown()[0];
    ASSERT_TRUE(grid_.SetEnlargedCell(2u));
    ASSERT_TRUE(waitFor([&] { return Widget(2).picture()->fitted_to == panel_.size(); }, 10000));
    ASSERT_TRUE(grid_.SetEnlargedCell(std::nullopt));
    EXPECT_TRUE(waitFor([&] { return Shown() == std::vector<double>(4, paused_on); }))
        << testing::PrintToString(Shown());
    EXPECT_EQ(Widget(1).picture()->fitted_to, Widget(1).size()) << "made for the cell again";
}

// Steps with a cell enlarged: held, they go on as fast as the enlarged cell shows them, the hidden
// cells not waited for; back on the grid every cell shows the last step's picture, and held steps
// go on there.
TEST_F(GridOnEngine, StepsWithACellEnlargedGoOnAndTheGridReturnsOnTheLastStep) {
    Load({6.0, 6.0, 6.0, 6.0});
    GridReview review(grid_);
    grid_.SetPlayPos(2.0);
    ASSERT_TRUE(waitFor([&] { return grid_.AllShown(); }));
    ASSERT_TRUE(grid_.SetEnlargedCell(1u));
    ASSERT_TRUE(review.StepFrames(1, false));
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(waitFor([&] { return review.StepFrames(1, true).has_value(); }))
            << "held step " << i << " with a cell enlarged";
    const double stepped_s = grid_.GetPlayPos();
    ASSERT_TRUE(waitFor([&] {
        const VideoPicturePtr picture = Widget(1).picture();
        return picture && std::abs(picture->position_s - stepped_s) < 0.0015;
    }));

    ASSERT_TRUE(grid_.SetEnlargedCell(std::nullopt));
    EXPECT_TRUE(waitFor([&] {
        return grid_.AllShown() && Shown() == std::vector<double>(4, Shown()[1]);
    })) << testing::PrintToString(Shown());
    EXPECT_NEAR(Shown()[0], stepped_s, 0.0015);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(waitFor([&] { return review.StepFrames(-1, true).has_value(); }))
            << "held step " << i << " back on the grid";
    EXPECT_TRUE(waitFor([&] {
        return Shown() == std::vector<double>(4, Shown()[0]) &&
               std::abs(Shown()[0] - grid_.GetPlayPos()) < 0.0015;
    })) << testing::PrintToString(Shown());
}

} // namespace
