// Without a sound server the grid's players play silently on the same clock: the main play cell's
// clock runs steadily, its pictures follow it, the next cell takes over at its end and the grid
// stops when every channel has ended. Nothing waits for a device that is not there.
#include "AudioOutput.h"
#include "Logger.h"
#include "MediaGridPlayer.h"
#include "ToneGrid.h"
#include "VideoWidget.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Under ThreadSanitizer the engine decodes slower than real time: the pictures shown say nothing
// of their timing then.
#if defined(__SANITIZE_THREAD__)
constexpr bool kRealTime = false;
#else
constexpr bool kRealTime = true;
#endif

TEST(GridSilent, PlaysOnTheClockHandsOverAndStops) {
    AppLog.SetLogFile("", 0);
    ASSERT_TRUE(AudioOutput::device().isNull()) << "a sound device was found";
    ToneGrid tones;
    ASSERT_TRUE(tones.Load({1.6, 2.4}));
    ScreenGrid& grid = tones.grid();
    grid.Play();
    // The main play cell's picture is never more than a frame or two behind its clock.
    int pictures = 0;
    double worst_s = 0.0;
    const auto watchPictures = [&] {
        const ScreenCell& main = grid.GetCells().at(grid.GetMainIndex());
        const VideoPicturePtr picture =
            static_cast<MediaGridPlayer&>(*main.Player).videoWidget()->picture();
        if (grid.GetState() != GridState::Playing || !picture || picture->position_s < 0.3)
            return;
        ++pictures;
        worst_s = std::max(worst_s, grid.GetPlayPos() - picture->position_s);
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
    if (kRealTime) {
        EXPECT_GT(pictures, 20);
        EXPECT_LT(worst_s, 0.1) << "the pictures fell behind the clock";
    }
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
