// The offsets part of the grid benchmark: a real screen grid of channels cut from one camera-like
// footage at random known points, each offset by its cut, played with seeks and pause/resume
// cycles, quiet and with three busy threads competing; at every paint pass, whether every cell
// shows the same instant of the footage (its picture's time plus its cut). Not thread-safe: runs
// on the UI thread of a QApplication.
#pragma once

#include <vector>

struct GridOffsetsOptions {
    int seconds = 20; // measured per grid
    std::vector<int> channels = {16, 32};
    int seeks = 8;
    int pauses = 3;
};

// Measures and prints the figures; returns the program's exit code.
int runGridOffsetsBench(const GridOffsetsOptions& options);
