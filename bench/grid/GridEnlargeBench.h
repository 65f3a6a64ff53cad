// The enlarged-cell part of the grid benchmark: the CPU of a 16 CIF grid with one cell enlarged
// over the panel against the same grid as a grid, and whether the hidden cells keep the clock:
// on each return to the grid, the share of paint passes whose cells all show the same picture.
// Not thread-safe: runs on the UI thread of a QApplication.
#pragma once

struct GridEnlargeOptions {
    int seconds = 20; // CPU measured per run, after the warm-up
    int runs = 3;     // enlarged and not alternate, this many times each
    int returns = 20; // returns to the grid per sync run
};

// Measures and prints the figures; returns the program's exit code.
int runGridEnlargeBench(const GridEnlargeOptions& options);
