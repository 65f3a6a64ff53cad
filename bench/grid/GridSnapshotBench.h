// The snapshot part of the grid benchmark: a real screen grid of 16 cells, playing or paused, on
// camera-like footage, saved whole (every cell's picture of one instant at the recording's own
// size, the grid's picture and the manifest, as Ctrl+S does). Prints the time from the key until
// the pictures are taken and until every file is written, and the longest the UI thread went
// without running its event loop meanwhile. Not thread-safe: runs on the UI thread of a
// QApplication.
#pragma once

#include <QStringList>

struct GridSnapshotOptions {
    int runs = 3;     // medians over runs
    QStringList sets; // which sets (gridSnapshotSetNames()); empty: all
};

QString gridSnapshotSetNames();

// Measures and prints; returns the program's exit code.
int runGridSnapshotBench(const GridSnapshotOptions& options);
