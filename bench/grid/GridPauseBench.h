// The pause part of the grid benchmark: a real screen grid playing footage with a key frame every
// 10 s, paused and resumed at random moments. Prints the time from the pause until every cell
// shows its picture of the paused instant, the pictures decoded from the pause until a second
// after that (all cells together), and the time from the resume until every cell shows a later
// picture (medians and maxima). Not thread-safe: runs on the UI thread of a QApplication.
#pragma once

#include <QStringList>

struct GridPauseOptions {
    int pauses = 10;  // pause/resume cycles per run
    int runs = 3;     // runs per set, their figures pooled
    QStringList sets; // which sets (gridPauseSetNames()); empty: all
};

QString gridPauseSetNames();

// Measures and prints; returns the program's exit code.
int runGridPauseBench(const GridPauseOptions& options);
