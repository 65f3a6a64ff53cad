// Finds the lag at which a channel's sound best matches a reference's, by a generalised
// cross-correlation with phase transform (GCC-PHAT): the cross spectrum is whitened, so a click or
// any sharp event gives a narrow peak whatever the rooms' and microphones' colouring.
// Thread-safe: after construction match() only reads, and may run on many threads at once.
#pragma once

#include "FfmpegPtr.h"
#include "SoundMatch.h"

#include <cstddef>
#include <span>
#include <vector>

class SoundAlignment {
public:
    // The rate the sound is compared at. FFmpeg's transforms here are fast only up to kMaxTransform
    // points (longer ones fall back to a direct transform), and one transform must hold the whole
    // lag window and a block of sound: at 2 kHz that is 131 s, room for +-30 s of lag beside 71 s
    // blocks, so 10 minutes take 9 blocks. 2 kHz keeps up to 1 kHz, where speech carries most of
    // its energy and every click some; one sample is 0.5 ms, eighty times finer than a frame.
    static constexpr int kRate_hz = 2000;
    // The highest frequency the comparison holds.
    static constexpr int kBand_hz = kRate_hz / 2;
    static constexpr int kMaxTransform = 1 << 18;
    // The largest lag that fits one transform beside a block of a quarter of it.
    static constexpr double kMaxLag_s = double(kMaxTransform * 3 / 8) / kRate_hz;
    // Sound whose RMS lies under this (about -70 dBFS) counts as none.
    static constexpr double kSilentRms = 3.2e-4;
    // Sound whose RMS in the band compared lies this far under its whole level (40 dB) has
    // nothing there but what the resampler lets through from above the band: a 1.5 kHz tone
    // keeps 1/270 of its level, one at 300 Hz all of it.
    static constexpr double kInBandShare = 0.01;
    // Other candidates are looked for further than this from the best lag; it spans a peak's
    // width and a frame's worth of clock drift.
    static constexpr double kNeighbourhood_s = 0.05;
    // Under this confidence the best lag is no clear match.
    static constexpr double kMinConfidence = 0.3;

    // reference: mono samples at kRate_hz; lags up to +-max_lag_s (at most kMaxLag_s) are searched.
    SoundAlignment(std::span<const float> reference, double max_lag_s);

    // Where channel (mono, kRate_hz, counted from the same file position as the reference's)
    // best lines up with the reference.
    SoundMatch match(std::span<const float> channel) const;
    // Whether the reference has sound to match: otherwise every channel is NoSound or
    // NoClearMatch.
    bool hasSound() const { return !reference_silent_; }

    // Whether sound of level_rms (its whole band) that gave samples (at kRate_hz) is heard
    // only above kBand_hz: sound, but nothing to compare.
    static bool onlyAboveBand(std::span<const float> samples, double level_rms);

private:
    static double rmsOf(std::span<const float> samples);

    int max_lag_ = 0;   // in samples
    int transform_ = 0; // points of every transform
    int block_ = 0;     // channel samples per block
    bool reference_silent_ = false;
    // The spectrum of the reference's segment for every block of the channel: block b of the
    // channel starts at b * block_, its segment at b * block_ - max_lag_ and holds
    // block_ + 2 * max_lag_ samples.
    std::vector<ffmpeg::BufferPtr<AVComplexFloat>> segments_;
};
