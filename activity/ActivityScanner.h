// The job that finds where every channel of a set moves: reads each channel's file on threads of
// its own, at the lowest priority (only their lengths are measured first at the usual one) and on
// at most the threads it is given (the cores playback leaves free), first a coarse pass over key
// frames only, then every picture in stretches of a minute, earliest stretches of every channel
// first, into an ActivityMap that the window reads as it fills. A set measured before is read from
// its cache in the data folder at once; a finished scan is kept there, whole (a cancelled one is
// not kept). Starts on construction; the destructor cancels and waits for the threads, which stop
// within a picture's decoding. Thread-safe: cancel() may be called from any thread; the callbacks
// are called on the job's threads (never after the destructor returned), progress and finished one
// at a time.
#pragma once

#include "ActivityMap.h"
#include "ChannelScan.h"

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class ActivityScanner {
public:
    struct Options {
        // Where the cache is kept, and the set's identity (SetIdentity); either empty: no cache.
        QString data_folder;
        QString identity;
        // Threads reading files at once: the cores playback leaves free, at least 1.
        unsigned threads = 1;
        // The stretch of a channel one thread measures at a time in the fine pass.
        double stretch_s = 60.0;
        bool coarse_pass = true;
    };
    struct Report {
        bool cancelled = false;
        bool from_cache = false;
        // Per channel, why its file could not be read; empty where it could.
        std::vector<std::string> problems;
        // Why the cache could not be read (it was measured again) or kept; empty when it could.
        QString cache_problem;
    };
    struct Callbacks {
        // The share of the work done, 0..1, rising, about every percent.
        std::function<void(double fraction)> progress;
        // The map now holds the channel's measure from from_s to to_s of its own time.
        std::function<void(std::size_t channel, double from_s, double to_s)> updated;
        // Once at the end, also after cancel(); not when the destructor cut the job short.
        std::function<void(const Report& report)> finished;
    };

    // Scans files (the set's channels, in order) into map, which has a channel for each.
    ActivityScanner(std::vector<std::string> files, std::shared_ptr<ActivityMap> map,
                    Options options, Callbacks callbacks);
    ~ActivityScanner();
    ActivityScanner(const ActivityScanner&) = delete;
    ActivityScanner& operator=(const ActivityScanner&) = delete;

    // Stops the job soon; finished then reports it cancelled, and nothing is kept.
    void cancel();
    const std::shared_ptr<ActivityMap>& map() const { return map_; }

private:
    struct Stretch {
        std::size_t channel = 0;
        double from_s = 0.0;
        double to_s = 0.0;
    };

    void run();
    // Reads the set's cache into the map; false when there is none to trust.
    bool cached();
    // Tells the window what a scan of channel published.
    ChannelScan::Published publisher(std::size_t channel) const;
    // Runs work(i) for i in 0..count on up to options_.threads threads, at the lowest priority
    // when asked.
    void onWorkers(std::size_t count, bool lowest, const std::function<void(std::size_t)>& work);
    void measureDurations();
    void notePassed(std::size_t channel, const std::string& problem);
    // Notes how far the coarse pass of a channel, or a stretch of the fine pass, has reached.
    void advanceCoarse(std::size_t channel, double reached_s);
    void advanceFine(std::size_t stretch, double reached_s);
    void reportProgressLocked();
    void keep();

    const std::vector<std::string> files_;
    const std::shared_ptr<ActivityMap> map_;
    const Options options_;
    const Callbacks callbacks_;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> destroying_{false};

    // Each written by one worker per channel, read after the workers are joined.
    std::vector<double> durations_s_;
    std::vector<char> readable_;
    std::vector<Stretch> stretches_;
    std::vector<std::uint64_t> file_sizes_;

    std::mutex mutex_;
    Report report_;                      // under mutex_
    std::vector<double> coarse_reached_; // under mutex_
    std::vector<double> fine_reached_;   // under mutex_
    double reported_ = 0.0;              // under mutex_

    std::thread thread_;
};
