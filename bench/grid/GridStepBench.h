// The stepping part of the grid benchmark: a real screen grid on footage with a key frame every
// 10 s (WMV), today's recorders' 1080p H.264 with B-frames or without and a key frame every 2 s
// or 15 s, or real recordings with long GOPs, sought to the frame furthest from the key frame
// before it, then stepped back and forward a frame
// at a time at a user's pace (ten presses a second) and held on the step-back key (repeats every
// 33 ms, as a keyboard sends them). Prints the time the seek took until every cell showed it, that
// of the first step back (which decodes from the key frame before), the latency from the key to
// every cell showing the step's picture (p50, p95, max), the pictures a second a held key shows and
// the share of them on which every cell agreed, and the memory of the pictures kept for stepping.
// Not thread-safe: runs on the UI thread of a QApplication.
#pragma once

#include <QStringList>

struct GridStepOptions {
    int steps = 60;      // presses each way per run
    int jog_seconds = 4; // the step-back key held this long per run
    int runs = 3;        // medians over runs
    QStringList sets;    // which sets (gridStepSetNames()); empty: all
    QString recordings;  // the folder of real recordings the recordings' sets step through
};

QString gridStepSetNames();

// Measures and prints; returns the program's exit code.
int runGridStepBench(const GridStepOptions& options);
