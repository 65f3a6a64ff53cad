// Reads the memory the benchmark's own process holds, from /proc/self/status. Thread-safe: the
// functions share no state.
#pragma once

namespace benchsupport {

// Resident memory now, MB (0 when it cannot be read).
double residentMb();
// The highest resident memory of the process so far, MB (0 when it cannot be read).
double peakResidentMb();

} // namespace benchsupport
