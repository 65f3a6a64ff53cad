// How many processors this process may run on: those its affinity mask allows (a `taskset` of two
// cores is two, however many the machine has), so that budgets of threads fit what is there.
// Thread-safe.
#pragma once

namespace UsableCores {
int count();
} // namespace UsableCores
