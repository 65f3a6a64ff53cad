// A real screen grid in a 673 x 410 window (the viewer's video panel at its designed size),
// showing a set of one channel file given to every cell and laid out, not yet playing: what both
// parts of the grid benchmark measure. Used on the UI thread only (not thread-safe).
#pragma once

#include "PlaybackStatistics.h"
#include "ScreenGrid.h"
#include "VideoSet.h"

#include <QWidget>
#include <string>
#include <vector>

class BenchGrid {
public:
    BenchGrid(const VideoChannel& channel, int channels);
    // One cell per channel, all of one size.
    explicit BenchGrid(const std::vector<VideoChannel>& channels);

    QWidget& window() { return window_; }
    ScreenGrid& grid() { return grid_; }
    const VideoSet& set() const { return set_; }
    // The pictures shown, dropped and decoded so far, all cells together.
    PlaybackStatistics statistics() const;

private:
    // Declared before the grid, which uses both until it is destroyed.
    QWidget window_;
    VideoSet set_;
    ScreenGrid grid_;
};
