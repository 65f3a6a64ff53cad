// Base of the grid's tests on the engine's own players and Qt's timers: a shown panel, a set of
// generated channels and a grid of MediaGridPlayers, the pictures each cell shows and the log
// lines the grid writes. Used on the test's main thread (not thread-safe).
#pragma once

#include "ScreenGrid.h"
#include "VideoSet.h"

#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>
#include <string>
#include <vector>

class VideoWidget;

// Under ThreadSanitizer the engine decodes several times slower than real time: the frames
// the cells show then say nothing of their timing, and only the grid's own steps are checked.
#if defined(__SANITIZE_THREAD__)
inline constexpr bool kRealTime = false;
#else
inline constexpr bool kRealTime = true;
#endif

class GridOnEngine : public testing::Test {
protected:
    GridOnEngine();
    ~GridOnEngine() override;

    // A set of generated channels, one per duration, 25 frames a second, each frame carrying
    // its index.
    void Load(const std::vector<double>& durations_s);
    // One generated channel per frame rate, 4 s long with a key frame a second.
    void LoadRates(const std::vector<int>& rates_hz);

    VideoWidget& Widget(std::size_t i);
    // The media time of the picture each cell shows; -1 for none.
    std::vector<double> Shown();
    // Watches the cells for ms, from a quarter of a second after a start or seek (on a busy
    // machine a cell may take that long to decode its first pictures there): each time the
    // pictures change, once the engine has handed out that frame's pictures (well within the
    // frame), every cell must show the same frame.
    void ExpectTheSameFrameEverywhere(int ms);
    bool WaitForState(GridState state, int timeout_ms = 5000);

    std::vector<std::string> Log() const;
    int Count(const std::string& line) const;

    QTemporaryDir folder_;
    QWidget panel_;
    VideoSet set_;
    ScreenGrid grid_;
};
