// Turns a file's decoded sound frames into mono float samples at one rate, each frame at the place
// its time stamp gives it: a gap in the sound stays silent, sound from before the file's start is
// dropped, and no more than a limit is kept. The level of the sound as decoded, every frequency in
// it, is measured on the way, so that sound the rate chosen cannot hold (a high tone) is told from
// silence. Not thread-safe: one reading thread.
#pragma once

#include "FrameResampler.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

class SoundCollector {
public:
    // start_s: the file's start, time_base: its sound stream's.
    SoundCollector(int rate_hz, std::size_t limit, double start_s, AVRational time_base);

    // False when the frame's sound cannot be converted (problem says why).
    bool add(const AVFrame& frame);
    // Drains what the resampler still holds.
    void finish();
    bool full() const { return samples_.size() >= limit_; }
    std::size_t size() const { return samples_.size(); }
    const std::string& problem() const { return problem_; }
    // The RMS of the sound added so far at its own rate, before it was brought to rate_hz.
    double levelRms() const;
    // The samples, at most limit of them.
    std::vector<float> take();

private:
    // Converts count samples at in (none: what the resampler holds) and keeps them but for the
    // first skip.
    bool convert(const std::uint8_t* const* in, int count, std::size_t skip);
    // Adds the frame's sound to the level, at the frame's own rate.
    void measure(const AVFrame& frame);

    const int rate_hz_;
    const std::size_t limit_;
    const double start_s_;
    const AVRational time_base_;
    FrameResampler resampler_;
    std::vector<float> samples_;
    std::string problem_;
    std::optional<FrameResampler> level_resampler_; // mono at the first frame's rate
    std::vector<float> level_samples_;
    double level_sum_ = 0.0; // of the squares of the samples measured
    std::size_t level_count_ = 0;
};
