// The start times of a channel's pictures in presentation order, as a scan of the file's packets
// finds them from the file's start on: a step moves to the next or the previous picture by its
// own time and a frame number is a picture's place in that order, whatever the frame rate does.
// Until the scan has got to a position nothing is known there. Thread-safe: the scan adds, any
// thread asks.
#pragma once

#include "FrameCount.h"

#include <cstddef>
#include <mutex>
#include <optional>
#include <vector>

class PictureIndex {
public:
    // Pictures starting at starts_s (channel seconds, in any order), and with them every picture
    // that starts before known_until_s: none that starts earlier comes later.
    void add(std::vector<double> starts_s, double known_until_s);
    // Every picture of the file is known.
    void finish();

    // The step of `frames` pictures from the picture that shows position_s (the last one
    // starting at or before it, the first one before them all).
    stepping::StampedStep step(double position_s, int frames) const;
    // Where picture `number` starts; none where it is not known (yet) or there is none.
    std::optional<double> startOf(long number) const;
    std::size_t size() const;
    bool finished() const;

private:
    mutable std::mutex mutex_;
    std::vector<double> starts_s_; // ascending
    double known_until_s_ = 0.0;   // meaningful once a picture is known
    bool finished_ = false;
};
