// Without a sound server the grid's players play silently on the same clock: the main play cell's
// clock runs steadily, its pictures move on, the next cell takes over at its end and the grid
// stops when every channel has ended. Nothing waits for a device that is not there: on a clock
// stepped frame by frame, a player with its sound on shows the picture of every step, and drops
// the sound the clock has passed.
#include "AudioOutput.h"
#include "Logger.h"
#include "MediaGridPlayer.h"
#include "PlayerTestSupport.h"
#include "SteppedEngine.h"
#include "ToneGrid.h"
#include "VideoWidget.h"

#include <QApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <vector>

namespace {

TEST(GridSilent, PlaysOnTheClockHandsOverAndStops) {
    AppLog.SetLogFile("", 0);
    ASSERT_TRUE(AudioOutput::device().isNull()) << "a sound device was found";
    ToneGrid tones;
    ASSERT_TRUE(tones.Load({1.6, 2.4}));
    ScreenGrid& grid = tones.grid();
    grid.Play();
    // Where each cell's pictures were seen while it was the main play cell, the first and the
    // last time.
    double first_seen_s[2] = {-1.0, -1.0};
    double last_seen_s[2] = {-1.0, -1.0};
    const auto watchPictures = [&] {
        const unsigned main = grid.GetMainIndex();
        const VideoPicturePtr picture =
            static_cast<MediaGridPlayer&>(*grid.GetCells().at(main).Player)
                .videoWidget()
                ->picture();
        if (grid.GetState() != GridState::Playing || !picture)
            return;
        if (first_seen_s[main] < 0.0)
            first_seen_s[main] = picture->position_s;
        last_seen_s[main] = picture->position_s;
    };
    ASSERT_TRUE(tones.Watch(
        [&] {
            watchPictures();
            return grid.GetMainIndex() == 1u;
        },
        10000))
        << "no hand-over";
    ASSERT_TRUE(tones.Watch(
        [&] {
            watchPictures();
            return grid.GetState() == GridState::Stopped;
        },
        10000))
        << "the grid did not stop at the end";
    // Both cells were heard on a clock that ran steadily, from before the hand-over to after.
    int steady[2] = {0, 0};
    for (const ToneGrid::Moment& moment : tones.moments())
        if (const auto heard = tones.MainAt(moment.at); heard && heard->steady_s > 0.3)
            ++steady[heard->main];
    EXPECT_GT(steady[0], 0) << "cell 0's clock never ran steadily";
    EXPECT_GT(steady[1], 0) << "cell 1's clock never ran steadily";
    // However busy the machine, the pictures moved on with the clock (their timing is checked on
    // a stepped clock below).
    EXPECT_GT(last_seen_s[0] - first_seen_s[0], 0.8) << "cell 0's pictures did not move on";
    EXPECT_GT(last_seen_s[1] - first_seen_s[1], 0.4) << "cell 1's pictures did not move on";
}

TEST(GridSilent, WithNoDeviceAPlayersPicturesFollowItsClockAndItsPassedSoundIsDropped) {
    fixture::WmvSpec spec;
    spec.width = 176;
    spec.height = 144;
    spec.duration_s = 6.0;
    spec.audio_rate_hz = ToneGrid::kRateHz;
    spec.audio_channels = 1;
    const QString path = playertest::fixturePath("silent-stepped", spec);
    ASSERT_FALSE(path.isEmpty());
    SteppedEngine t(path, true);
    ASSERT_TRUE(playertest::waitFor([&] { return t.opened.load(); }));
    ASSERT_TRUE(t.seek(1.0));
    t.run();
    // Three seconds, frame by frame: each step's picture comes, however long the machine takes.
    // Sound is decoded a little ahead of the clock, and dropped once the clock has passed it.
    double most_queued_s = 0.0;
    for (int step = 0; step < 75; ++step) {
        ASSERT_TRUE(t.step(0.04)) << "at " << t.timeline->position_s(t.clock->now())
                                  << " s the picture on show is at " << t.sink.position_s() << " s";
        most_queued_s = std::max(most_queued_s, t.engine.audioRing()->queued_s());
    }
    EXPECT_LT(most_queued_s, 1.0) << "the sound the clock passed piled up";
    EXPECT_GT(t.engine.statistics().audio_frames_decoded, 0) << "the sound was not decoded";
}

} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A sound server that is not there: an empty folder's socket. Named, so that no server is
    // started on the players' behalf either.
    QTemporaryDir nowhere;
    qputenv("PULSE_SERVER", ("unix:" + nowhere.filePath("native")).toUtf8());
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
