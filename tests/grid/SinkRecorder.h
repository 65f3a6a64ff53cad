// Records what a PulseAudio sink plays, from its monitor, in mono on a thread of its own, and knows
// on the steady clock when each sample reached the sink. Start and stop from one
// thread (not thread-safe otherwise).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <pulse/simple.h>
#include <string>
#include <thread>
#include <vector>

class SinkRecorder {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kRateHz = 48000;

    struct Recording {
        std::vector<float> samples; // shares of full scale
        Clock::time_point first;    // when the first sample reached the sink
        Clock::time_point timeOf(std::size_t sample) const;
    };

    // Connects to source (a sink's monitor, "<sink>.monitor") on the server at address.
    SinkRecorder(const std::string& address, const std::string& source);
    ~SinkRecorder();
    SinkRecorder(const SinkRecorder&) = delete;
    SinkRecorder& operator=(const SinkRecorder&) = delete;

    bool connected() const { return stream_ != nullptr; }
    // Why it is not connected, or why recording stopped early.
    std::string error() const;

    // Starts recording and returns once sound has arrived; false when none came.
    bool start();
    // Ends recording; what was heard since start().
    Recording stop();

private:
    struct SimpleFree {
        void operator()(pa_simple* stream) const { pa_simple_free(stream); }
    };
    void run();

    std::unique_ptr<pa_simple, SimpleFree> stream_; // read only by the recording thread
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<float> samples_; // guarded by mutex_
    // For each block read: the index just past its last sample, and when that sample reached
    // the sink.
    std::vector<std::pair<std::size_t, Clock::time_point>> block_ends_; // guarded by mutex_
    std::string error_;                                                 // guarded by mutex_
};
