// Reads the sound a player of a file would play (its best audio stream) from the file's start, as
// mono float samples at a chosen rate, each at the place its time stamp gives it: a gap in the
// sound stays silent. Thread-safe: calls share no state.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

class SoundReader {
public:
    enum class Outcome { Read, NoSound, Unreadable, Cancelled };
    struct Sound {
        Outcome outcome = Outcome::Read;
        std::vector<float> samples; // sample n lies n / rate_hz seconds after the file's start
        std::string problem;        // why, when Unreadable
        double level_rms = 0.0;     // of the sound read at its own rate, every frequency in it
    };
    // Called on the reading thread with the share of the sound read so far, 0..1.
    using Progress = std::function<void(double fraction)>;

    // Reads at most length_s seconds of the file's sound. cancel is checked between packets and
    // inside every blocking call of FFmpeg's; once set the read stops and says Cancelled.
    static Sound read(const std::string& path, int rate_hz, double length_s,
                      const std::atomic<bool>& cancel, const Progress& progress);
};
