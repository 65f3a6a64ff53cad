// The cost to playback of the activity scan the viewer runs when a set opens: the same grid
// played alone and with the scan beside it (its channels read again and again on the threads the
// viewer's rule gives), against its pictures decoded alone at playing pace. Prints the grid's own
// cores (the scan's threads left out), its ratio to the paced decoding against the CPU goal, the
// pictures it dropped, how closely its cells kept to one picture, and what the scan took and
// measured. Not thread-safe: runs on the UI thread of a QApplication.
#pragma once

#include <QString>
#include <QStringList>

struct GridScanOptions {
    int seconds = 20;                    // measured per run, after the warm-up
    int runs = 3;                        // alone, with the scan and paced decoding, each
    QStringList sets = {"cif16", "hd4"}; // of gridCpuSetNames()
    QString recordings;                  // the folder of real recordings
};

// Measures and prints the figures; returns the program's exit code.
int runGridScanBench(const GridScanOptions& options);
