// Waiting on the event loop for tests and benchmarks: engine threads report through queued
// signals, so whoever waits for them must keep the loop running. Not thread-safe: the thread
// whose event loop runs (the main thread).
#pragma once

#include <functional>

namespace testsupport {

// Runs the event loop until done() holds or timeout_ms passes; returns done().
bool waitFor(const std::function<bool()>& done, int timeout_ms = 5000);
// Runs the event loop for ms milliseconds.
void spin(int ms);

} // namespace testsupport
