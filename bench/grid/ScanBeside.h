// The viewer's activity scan running beside a grid, as it does when a set opens: the set's
// channels read again and again (nothing kept, so each round measures them all) on the threads
// the viewer's rule gives for the cells playing, at idle priority; and the CPU of its threads,
// told apart from the grid's by their name. Not thread-safe: made and used on the UI thread of a
// QApplication, whose event loop must run.
#pragma once

#include <memory>
#include <string>
#include <vector>

class ActivityScan;

class ScanBeside {
public:
    // files: the channels scanned; cells_pixels_per_s: what each playing cell decodes.
    ScanBeside(std::vector<std::string> files, const std::vector<double>& cells_pixels_per_s);
    ~ScanBeside();

    unsigned Threads() const { return ThreadCount; }
    // Channel seconds measured a wall second so far, all rounds together.
    double ChannelSecondsPerSecond() const;

    // CPU seconds so far of every thread of the process that is not a running grid's: the
    // scan's (also those that have ended) and any other thread that ended.
    static double OtherCpuSeconds();

private:
    void Round();

    const std::vector<std::string> Files;
    unsigned ThreadCount = 1;
    std::unique_ptr<ActivityScan> Scan;
    double Measured_s = 0.0; // channel seconds of the rounds finished
    double Round_s = 0.0;    // channel seconds one round measures
    double Started_s = 0.0;  // wall clock, seconds
};
