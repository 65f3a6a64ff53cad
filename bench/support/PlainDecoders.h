// The floor a player's CPU is judged against: files decoded with nothing else done, one thread
// per file, with the decoder settings the engine uses (MediaInput's: one decoding thread per
// file, no frame or slice threads). Either flat out, every video and sound frame to the end, or
// paced as playing: the video alone, each picture decoded and then waited for until its own time
// stamp falls due (counted from the first picture's) at the pace given (1: as recorded; 2: twice as
// fast), as a real 15 fps recording and a 25 fps one cost what their own rate costs. Thread-safe:
// the public functions are for one controlling thread; the decoding runs on threads of its own.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class PlainDecoders {
public:
    enum class Pace { FlatOut, TimeStamps };

    // Starts decoding each of paths (the same path may come more than once); paced, `rate` media
    // seconds to the second.
    PlainDecoders(const std::vector<std::string>& paths, Pace pace, double rate = 1.0);
    // Stops and joins.
    ~PlainDecoders();
    PlainDecoders(const PlainDecoders&) = delete;
    PlainDecoders& operator=(const PlainDecoders&) = delete;

    // Waits until every file has been decoded to its end, or stopped.
    void join();
    // Asks every thread to stop after its picture at hand, and waits for them.
    void stop();
    // Video pictures decoded so far, over all files.
    std::int64_t pictures() const { return pictures_.load(std::memory_order_relaxed); }
    // Why a file could not be decoded; empty when every file could.
    std::string failure() const;

private:
    void decode(const std::string& path);
    void fail(const std::string& why);

    const Pace pace_;
    const double rate_;
    std::atomic<bool> stopping_{false};
    std::atomic<std::int64_t> pictures_{0};
    mutable std::mutex failure_mutex_;
    std::string failure_;              // guarded by failure_mutex_
    std::vector<std::thread> threads_; // started in the constructor, joined by join()
};
