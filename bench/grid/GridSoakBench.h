// The soak part of the grid benchmark: a real screen grid playing 16 camera-like CIF channels for
// as long as a user reviews, looping back to the start before the end, with a seek every 20 s and
// a pause and resume every 2 minutes; prints per minute the CPU, the resident memory, the spread
// between cells and the pictures dropped, and a summary. Not thread-safe: runs on the UI thread
// of a QApplication.
#pragma once

struct GridSoakOptions {
    int minutes = 60;
    int channels = 16;
};

// Plays, measures and prints; returns the program's exit code.
int runGridSoakBench(const GridSoakOptions& options);
