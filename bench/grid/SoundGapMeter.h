// Listens to what the tests' own sound server plays while a grid plays footage whose sound is one
// unbroken tone, and counts the stretches where the tone falls silent: the overload part's sound
// gaps. Used on one thread (not thread-safe).
#pragma once

#include "SinkRecorder.h"

#include <optional>
#include <string>
#include <vector>

class SoundGapMeter {
public:
    struct Gaps {
        int count = 0;
        double longest_ms = 0.0;
        double total_ms = 0.0;
        double heard_s = 0.0; // the length of the recording
    };

    // Records the null sink of the server at address.
    explicit SoundGapMeter(const std::string& address);

    // Starts listening and returns once sound arrives; false (the reason in error()) when none
    // does.
    bool start();
    // Stops listening; the gaps heard since start(), none when nothing was heard.
    std::optional<Gaps> stop();
    const std::string& error() const { return error_; }

    // The gaps of a recording of one tone: windows of 5 ms far quieter than the recording's median
    // window, run together.
    static Gaps gapsIn(const std::vector<float>& samples);

private:
    SinkRecorder recorder_;
    bool listening_ = false;
    std::string error_;
};
