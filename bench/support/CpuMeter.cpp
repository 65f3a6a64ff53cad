/*
 * Keeps the CPU and wall readings taken at the start and subtracts them from fresh ones at each
 * query, so reading a figure doesn't end the stretch.
 */
#include "CpuMeter.h"

#include <fstream>
#include <sys/resource.h>

CpuMeter::CpuMeter() {
    restart();
}

void CpuMeter::restart() {
    cpu_start_s_ = processCpuSeconds();
    wall_start_ = MasterClock::now();
}

double CpuMeter::cores() const {
    const double wall_s = wallSeconds();
    return wall_s > 0.0 ? cpuSeconds() / wall_s : 0.0;
}

double CpuMeter::cpuSeconds() const {
    return processCpuSeconds() - cpu_start_s_;
}

double CpuMeter::wallSeconds() const {
    return MasterClock::secondsBetween(wall_start_, MasterClock::now());
}

double CpuMeter::processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Seconds and microseconds are added separately: 2 s and 500000 µs make 2.5.
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double CpuMeter::loadAverage() {
    std::ifstream loadavg("/proc/loadavg");
    double one_minute = -1.0;
    loadavg >> one_minute;
    // Tests the stream because a failed read may have overwritten the initial -1.
    return loadavg ? one_minute : -1.0;
}
