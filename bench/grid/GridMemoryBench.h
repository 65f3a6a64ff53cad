// The memory part of the grid benchmark: the whole process's resident memory with a real screen
// grid that plays a set for a while, after a review session (paused, 60 steps back at a user's
// pace, then seeks each followed by steps forward) and after playing again; beside mpv playing the
// same files in one process as one grid of the same cells (every file scaled to its cell and
// stacked, one file's sound decoded, null outputs; decoding with threads of its own choice and with
// one per file), when mpv is on the PATH. Each figure is the whole process's, the empty grid's
// included; each run of the viewer's grid is a process of this program of its own, as what the
// allocator kept of one run would count in the next. Not thread-safe: runs on the UI thread of a
// QApplication.
#pragma once

#include <QStringList>

struct GridMemoryOptions {
    int seconds = 20; // played before the review and again after it
    int runs = 3;     // medians over runs, the viewer's and mpv's in turn
    // A run of the viewer's grid alone, of the set so named on the footage made for it: how the
    // program runs each in a fresh process of its own.
    QString run_set;
    QString footage;
    QStringList sets; // which sets (gridMemorySetNames()); empty: all
};

QString gridMemorySetNames();

// Measures and prints; returns the program's exit code.
int runGridMemoryBench(const GridMemoryOptions& options);
