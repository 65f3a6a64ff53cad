// The speed part of the grid benchmark: a real screen grid of 16 CIF channels of camera-like
// footage playing at other speeds than normal, each measured for how often every cell shows the
// same picture (at every paint pass) and for its CPU against the same files decoded alone at that
// pace (every picture, as the grid decodes every one). Not thread-safe: runs on the UI thread of a
// QApplication.
#pragma once

#include <vector>

struct GridSpeedOptions {
    int seconds = 20; // measured per run, after the warm-up
    int runs = 3;     // the grid and the decoding alternate, this many times
    std::vector<double> rates = {0.25, 2.0, 4.0};
    int channels = 16;
};

// Measures and prints the figures; returns the program's exit code.
int runGridSpeedBench(const GridSpeedOptions& options);
