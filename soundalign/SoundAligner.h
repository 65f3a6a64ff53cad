// The job behind "align by sound": reads the sound of every channel of a set on threads of its
// own and proposes, for each, the offset that lines it up with a reference channel (the audible
// one), with how sure it is. Starts on construction; the destructor cancels and waits for the
// threads, which stop within a packet's or a transform's time.
// Thread-safe: cancel() may be called from any thread, the callbacks are called on the job's
// threads (one at a time, never after the destructor returned).
#pragma once

#include "SoundMatch.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class SoundAlignment;

class SoundAligner {
public:
    struct Options {
        double max_lag_s = 30.0; // offsets searched: -max_lag_s..+max_lag_s
        double length_s = 600.0; // how much of each file's sound, from its start, is compared
        unsigned workers = 0;    // threads reading and matching; 0: one per core
    };
    struct ChannelOffset {
        int index = 0;    // the channel's place in the files given
        SoundMatch match; // see SoundMatch for the sign of offset_s
    };
    struct Report {
        bool cancelled = false;
        // One for every file given, in their order. The reference's is Matched at offset 0 with
        // confidence 1 when it has sound; when it has none, no other channel is Matched.
        std::vector<ChannelOffset> channels;
    };
    struct Callbacks {
        // The share of the work done, 0..1, rising, about every percent.
        std::function<void(double fraction)> progress;
        // Once at the end, also after cancel(); not when the destructor cut the job short.
        std::function<void(const Report& report)> finished;
    };

    // Proposes offsets for files against files[reference].
    SoundAligner(std::vector<std::string> files, int reference, Options options,
                 Callbacks callbacks);
    ~SoundAligner();
    SoundAligner(const SoundAligner&) = delete;
    SoundAligner& operator=(const SoundAligner&) = delete;

    // Stops the job soon; finished then reports it cancelled.
    void cancel();

private:
    // The job's thread: runs the workers and reports.
    void run();
    // One worker: takes the next file until none is left (the reference comes first).
    void work();
    void readReference();
    SoundMatch matchChannel(std::size_t file);
    // Notes the share of a file's work done, 0..1, and reports the whole job's when it grew.
    void advance(std::size_t file, double share);

    const std::vector<std::string> files_;
    const std::size_t reference_;
    const Options options_;
    const Callbacks callbacks_;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> destroying_{false};
    // The next file a worker takes, as an index into order_.
    std::atomic<std::size_t> next_{0};
    std::vector<std::size_t> order_;

    std::mutex mutex_;
    std::condition_variable reference_read_;
    bool reference_done_ = false;               // under mutex_
    std::unique_ptr<SoundAlignment> alignment_; // set before reference_done_; null: no sound
    Report report_;                             // under mutex_

    std::mutex progress_mutex_;
    std::vector<double> shares_; // under progress_mutex_
    double reported_ = 0.0;      // under progress_mutex_

    std::thread thread_;
};
