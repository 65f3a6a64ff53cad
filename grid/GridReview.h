// The owner of the grid's review transport: steps through frames on every cell together,
// following the frames of the main play cell. Used on the UI thread only (not thread-safe).
#pragma once

#include <optional>

class ScreenGrid;

class GridReview {
public:
    explicit GridReview(ScreenGrid& grid) : Grid(grid) {}

    struct Step {
        double position_s = 0.0;
        long frame = 0; // of the main play cell, counted from 0
    };
    // Steps every cell by `frames` (+1 forward, -1 back), pausing a grid that plays; none
    // without cells or past the main play cell's first or last frame. A held key's repeats
    // (repeat) wait until every cell shows the last step's picture, so holding the key shows
    // every picture in turn, as fast as the cells show them: a repeat that comes earlier does
    // nothing.
    std::optional<Step> StepFrames(int frames, bool repeat);

private:
    ScreenGrid& Grid;
};
