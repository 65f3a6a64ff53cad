// Logs each cause of failure of one open file once: a failure that repeats for every frame (a
// resampler that cannot be set up, a damaged stream) would otherwise wash the small rotating log
// away. Thread-safe.
#pragma once

#include <mutex>
#include <set>
#include <string>

class FailureLog {
public:
    explicit FailureLog(std::string path) : path_(std::move(path)) {}

    // Logs "<path>: <cause>" the first time this cause is noted; later notes of it are silent.
    // Returns whether it was logged.
    bool note(const std::string& cause);

private:
    const std::string path_;
    std::mutex mutex_;
    std::set<std::string> logged_; // guarded by mutex_
};
