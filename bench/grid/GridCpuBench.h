// The CPU part of the grid benchmark: a real screen grid playing a set in a 673 x 410 window,
// beside the same files decoded alone at playing pace, in one run. Not thread-safe: runs on the
// UI thread of a QApplication.
#pragma once

#include <QString>
#include <QStringList>

struct GridCpuOptions {
    int seconds = 20;       // measured per run, after the warm-up
    int runs = 5;           // the grid and the decoding alternate, this many times each
    QStringList sets;       // which sets (gridCpuSetNames()); empty: all
    QString recordings;     // the folder of real recordings (ms-wpf-samples/xbox.wmv in it)
    bool grid_only = false; // only the grid plays, nothing else runs: for a profiler
};

// Names of the sets, for the usage text.
QString gridCpuSetNames();

// Measures and prints the figures; returns the program's exit code.
int runGridCpuBench(const GridCpuOptions& options);
