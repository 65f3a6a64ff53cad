// The CPU part of the grid benchmark: a real screen grid playing a set in a 673 x 410 window,
// beside the same files decoded alone at playing pace, in one run. Not thread-safe: runs on the
// UI thread of a QApplication.
#pragma once

#include "VideoSet.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

class QTemporaryDir;
class ScreenGrid;

struct GridCpuOptions {
    int seconds = 20;       // measured per run, after the warm-up
    int runs = 5;           // the grid and the decoding alternate, this many times each
    QStringList sets;       // which sets (gridCpuSetNames()); empty: all
    QString recordings;     // the folder of real recordings (ms-wpf-samples/xbox.wmv in it)
    bool grid_only = false; // only the grid plays, nothing else runs: for a profiler
};

// Names of the sets, for the usage text.
QString gridCpuSetNames();

// A set of the CPU part: its name, how it is printed, its cells and its goal (at most this many
// times the cores of its pictures decoded alone at playing pace).
struct GridCpuSet {
    QString name;
    QString label;
    int channels = 0;
    double goal = 0.0;
};
std::vector<GridCpuSet> gridCpuSets();

// Measures and prints the figures; returns the program's exit code.
int runGridCpuBench(const GridCpuOptions& options);

// One run of a grid of `channels` cells playing `channel`, measured for `seconds` after the
// warm-up.
struct GridCpuSetup {
    double rate = 1.0;                        // the grid's speed, set before it plays
    std::function<void(ScreenGrid&)> arrange; // done to the grid once it plays, before the warm-up
    bool note_spreads = false; // note the spread between cells at each paint pass measured
};
struct GridCpuRun {
    double cores = 0.0;
    double other_cores = 0.0;    // of the threads other_cpu_s counts
    double pictures_per_s = 0.0; // shown, all cells together
    double dropped_per_s = 0.0;
    double decoded_per_s = 0.0;
    double resident_mb = 0.0; // the whole process's, at the end of the run
    bool started = false;
    std::vector<double> spreads_ms; // with note_spreads
};
// other_cpu_s: CPU seconds so far of threads that are not the grid's (a job beside it), left out
// of its cores; none: the whole process is the grid's.
GridCpuRun measureGridCpu(const VideoChannel& channel, int channels, int seconds,
                          const GridCpuSetup& setup = {},
                          const std::function<double()>& other_cpu_s = {});

// Plain decoding of `channels` copies of `channel`, paced by their time stamps at `rate` times
// their speed, measured likewise.
struct PlainDecodingRun {
    double cores = 0.0;
    double pictures_per_s = 0.0; // decoded, all copies together
    std::string failure;
};
PlainDecodingRun measurePlainDecoding(const VideoChannel& channel, int channels, int seconds,
                                      double rate = 1.0);

// The channel file of the named set (generated into folder, long enough for runs of `seconds`),
// measured as the video set measures it; an empty path when there is none (the reason printed).
VideoChannel gridCpuChannel(const QString& set_name, const QTemporaryDir& folder,
                            const GridCpuOptions& options, int seconds);
