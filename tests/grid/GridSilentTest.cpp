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
#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <vector>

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
    // The main play cell's picture follows its clock: how far it lags at each look. A look whose
    // two reads lie apart (the thread was preempted between them) says nothing and is not kept.
    std::vector<double> lags_s;
    const auto watchPictures = [&] {
        const ScreenCell& main = grid.GetCells().at(grid.GetMainIndex());
        const auto before = std::chrono::steady_clock::now();
        const VideoPicturePtr picture =
            static_cast<MediaGridPlayer&>(*main.Player).videoWidget()->picture();
        const double clock_s = grid.GetPlayPos();
        if (std::chrono::steady_clock::now() - before > std::chrono::milliseconds(1))
            return;
        if (grid.GetState() != GridState::Playing || !picture || picture->position_s < 0.3)
            return;
        lags_s.push_back(clock_s - picture->position_s);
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
        // Pictures 25 a second: the one on show is normally less than a frame old. A busy
        // machine may hold a picture up now and then, but not for long and never for good.
        ASSERT_GT(lags_s.size(), 20u);
        std::sort(lags_s.begin(), lags_s.end());
        EXPECT_LT(lags_s[lags_s.size() / 2], 0.05) << "the pictures do not follow the clock";
        EXPECT_LT(lags_s[lags_s.size() * 19 / 20], 0.1) << "the pictures fell behind the clock";
        EXPECT_LT(lags_s.back(), 0.3) << "the pictures stalled";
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
