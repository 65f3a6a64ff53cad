/*
 * Scans the status file afresh on each call for one named field and converts its kB to MB.
 */
#include "ProcessMemory.h"

#include <fstream>
#include <string>

namespace benchsupport {

namespace {

// A kB figure of /proc/self/status, in MB.
double statusMb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    // The colon keeps a field from matching a longer name that begins with it.
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0)
            return std::stod(line.substr(prefix.size())) / 1024.0;
    return 0.0;
}

} // namespace

double residentMb() {
    return statusMb("VmRSS");
}

double peakResidentMb() {
    return statusMb("VmHWM");
}

} // namespace benchsupport
