// Runs the calling thread's Qt event loop for a while, sleeping between events (unlike a polling
// wait, it adds no wake-ups of its own to what a benchmark measures). Not thread-safe: call it on
// the thread whose loop is to run.
#pragma once

namespace benchsupport {

void runEventLoop(int ms);

} // namespace benchsupport
