// Reads the memory the benchmark's own process holds, from /proc/self/status, or another
// process's (one it started to compare with), and its threads. Thread-safe: the functions share no
// state.
#pragma once

namespace benchsupport {

// Resident memory now, MB (0 when it cannot be read).
double residentMb();
// The highest resident memory of the process so far, MB (0 when it cannot be read).
double peakResidentMb();
// The same for the process pid (0 when it cannot be read: the process is gone).
double residentMbOf(long pid);
// The threads of the process pid now, or of this one without a pid (0 when it cannot be read).
int threadsOf(long pid = 0);

} // namespace benchsupport
