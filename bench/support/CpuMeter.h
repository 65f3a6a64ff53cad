// Measures the CPU time the whole process spends over a stretch of wall time, as cores (CPU
// seconds per wall second), and reads the machine's load average to print beside it.
// Not thread-safe: one meter per measuring thread (it counts every thread of the process).
#pragma once

#include "MasterClock.h"

class CpuMeter {
public:
    // Starts the stretch.
    CpuMeter();

    void restart();
    // CPU seconds per wall second since the stretch started.
    double cores() const;
    double cpuSeconds() const;
    double wallSeconds() const;

    // User and system CPU seconds of every thread of the process so far.
    static double processCpuSeconds();
    // The machine's load average over the last minute (-1 when it cannot be read).
    static double loadAverage();

private:
    double cpu_start_s_ = 0.0;
    MasterClock::TimePoint wall_start_;
};
