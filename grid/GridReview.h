// The owner of the grid's review transport: steps through frames on every cell together,
// following the frames of the cell they are counted in, and the speed of the whole grid on its
// ladder of speeds. Used on the UI thread only (not thread-safe).
#pragma once

#include <array>
#include <optional>

class ScreenGrid;

class GridReview {
public:
    explicit GridReview(ScreenGrid& grid) : Grid(grid) {}

    struct Step {
        double position_s = 0.0; // the grid's time
        long frame = 0;          // of the counted cell (ScreenGrid::GetCountedCell), from 0
    };
    // Steps every cell by `frames` (+1 forward, -1 back), pausing a grid that plays, following
    // the frames of the cell they are counted in; past its first or last picture, those of the
    // first other cell that has a picture beyond (none while a cell is enlarged). None without
    // cells or when no cell has such a picture. A held key's repeats (repeat) wait until every
    // cell on show shows the last step's picture, so holding the key shows every picture in
    // turn, as fast as the cells show them: a repeat that comes earlier does nothing.
    std::optional<Step> StepFrames(int frames, bool repeat);
    // Where the counted cell's picture `frame` (counted from 0 at its first picture) lies on the
    // grid's time: by the picture's own stamp where its player knows it, otherwise at the cell's
    // frame rate; none without cells or a rate.
    std::optional<double> FrameTime(long frame) const;
    // Where the grid stands, on the counted cell's frames; none without cells.
    std::optional<Step> Here() const;
    // The counted cell's last frame: by the pictures' own stamps where its player knows them all,
    // otherwise the one on show half a frame before its end, as its length may count a sound that
    // goes on a little after the last picture; none without cells.
    std::optional<long> LastFrame() const;

    // The speeds the grid plays at, slowest first.
    static constexpr std::array<double, 7> kSpeeds = {0.125, 0.25, 0.5, 1.0, 2.0, 4.0, 8.0};
    // The speed `steps` rungs from `speed` on the ladder (a speed between rungs counts as the
    // rung below it), kept within the ladder.
    static double SpeedAfter(double speed, int steps);
    // Moves the grid's speed `steps` rungs up or down; none when it is there already.
    std::optional<double> ChangeSpeed(int steps);
    // Back to normal speed; none when it is there already.
    std::optional<double> ResetSpeed();

private:
    // Where a step of `frames` from grid time g lands on cell `cell`'s frames, its channel's
    // time; none past its first or last picture.
    std::optional<double> TargetIn(unsigned cell, double g, int frames) const;
    // The number of cell `cell`'s picture on show at channel_s by its stamp; none where its
    // player does not know it.
    std::optional<long> FrameOn(unsigned cell, double channel_s) const;
    long LastFrameOf(unsigned cell) const;

    ScreenGrid& Grid;
};
