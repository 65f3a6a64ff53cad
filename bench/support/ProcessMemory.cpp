#include "ProcessMemory.h"

#include <fstream>
#include <string>

namespace benchsupport {

namespace {

// A figure of the process's status (pid 0: this process's), as it stands there.
double statusFigure(long pid, const char* field) {
    std::ifstream status(pid > 0 ? "/proc/" + std::to_string(pid) + "/status"
                                 : std::string("/proc/self/status"));
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0)
            return std::stod(line.substr(prefix.size()));
    return 0.0;
}

// A kB figure of the status, in MB.
double statusMb(long pid, const char* field) {
    return statusFigure(pid, field) / 1024.0;
}

} // namespace

double residentMb() {
    return statusMb(0, "VmRSS");
}

double peakResidentMb() {
    return statusMb(0, "VmHWM");
}

double residentMbOf(long pid) {
    return pid > 0 ? statusMb(pid, "VmRSS") : 0.0;
}

int threadsOf(long pid) {
    return static_cast<int>(statusFigure(pid, "Threads"));
}

} // namespace benchsupport
