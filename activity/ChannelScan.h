// Measures one channel's activity from its file into the map: a coarse pass that compares its key
// frames only, and a fine pass over a stretch of its pictures that compares the first picture of
// every bin with the first of the bin before. Publishes what it measured every few seconds of the
// channel's time. Not thread-safe: one scan per thread; scans of one map may run side by side.
#pragma once

#include "ActivityMap.h"

#include <atomic>
#include <functional>
#include <string>

class ChannelScan {
public:
    struct Outcome {
        bool cancelled = false;
        std::string problem; // why the file could not be read, when it could not
    };
    // Called on the scanning thread with the channel time the scan has reached.
    using Progress = std::function<void(double reached_s)>;
    // Called on the scanning thread when the span of channel time from_s..to_s was published.
    using Published = std::function<void(double from_s, double to_s)>;

    ChannelScan(std::string path, std::size_t channel, ActivityMap& map,
                const std::atomic<bool>& cancel, Progress progress, Published published);

    // Key frames only, over the whole file: each bin between two key frames gets their change.
    Outcome coarse();
    // Every picture from from_s up to to_s of channel time (the file's end when it is past).
    Outcome fine(double from_s, double to_s);

private:
    class Batch;

    const std::string path_;
    const std::size_t channel_;
    ActivityMap& map_;
    const std::atomic<bool>& cancel_;
    const Progress progress_;
    const Published published_;
};
