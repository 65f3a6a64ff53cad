// A screen grid on the engine's players whose channels each carry a tone of their own, beating
// on and off with media time, and a watch on the main play cell's clock while it plays: what the
// tests of the grid's sound compare a recording with. Used on the UI thread only (not
// thread-safe).
#pragma once

#include "ScreenGrid.h"
#include "VideoSet.h"

#include <QWidget>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

class ToneGrid {
public:
    using Clock = std::chrono::steady_clock;
    // Every channel's tone sounds in the first half of each beat.
    static constexpr double kBeatS = 0.5;
    // The tones' level, as a share of full scale, and their sample rate.
    static constexpr double kToneLevel = 0.1;
    static constexpr int kRateHz = 48000;
    static double toneHz(std::size_t channel) { return 600.0 + 400.0 * channel; }

    // The cell heard (the main play cell unless another was chosen) and the clock at one instant.
    struct Moment {
        Clock::time_point at;
        unsigned main = 0;
        double position_s = 0.0;
        double rate = 1.0; // the grid's speed
        bool playing = false;
    };
    // Where the main play cell's clock stood at an instant.
    struct Heard {
        unsigned main = 0;
        double position_s = 0.0;
        double rate = 1.0;     // media seconds per second of the clock
        double steady_s = 0.0; // how long that cell's clock had run on steadily by then
        double ahead_s = 0.0;  // and how long it ran on steadily after
    };

    ToneGrid();

    // The level of one frequency in a window of samples, as a share of full scale (Goertzel).
    static double LevelAt(const float* samples, int count, double hz);
    // The frequency of the sound in a stretch of samples, from its first and last upward zero
    // crossings; 0 with fewer than two.
    static double FrequencyOf(const float* samples, int count);
    // Where a tone that sounds at `level` crosses half of it in windows of `window` samples,
    // hop samples apart: sample indexes (fractional) of the crossings, at window centres.
    static std::vector<double> Edges(const std::vector<float>& samples, double hz, double level,
                                     int window, int hop);

    // Shows a set of generated channels, one per duration, channel i with tone i, and waits
    // until every cell has opened its file.
    bool Load(const std::vector<double>& durations_s);
    ScreenGrid& grid() { return grid_; }

    // Runs the event loop until done() holds or timeout_ms pass (false then), noting the main
    // play cell and its clock every few milliseconds.
    bool Watch(const std::function<bool()>& done, int timeout_ms);
    const std::vector<Moment>& moments() const { return moments_; }

    // How much later than its media time channel i's tone starts and stops once decoded, in
    // seconds, as the engine's decoder gives it: the encoder's and decoder's own delay, which
    // the file's time stamps do not show and no player can know. Empty when it cannot be read.
    std::optional<double> DecodedLag_s(std::size_t channel) const;

    // Which cell was the main play cell at `at`, and where its clock stood: known when the grid
    // was playing, with the same main play cell running steadily, at the moments noted before
    // and after.
    std::optional<Heard> MainAt(Clock::time_point at) const;

private:
    void Note();
    // Whether the main play cell's clock ran on steadily from one moment to the next.
    static bool Steady(const Moment& from, const Moment& to);

    QWidget panel_;
    VideoSet set_;
    ScreenGrid grid_;
    std::vector<Moment> moments_;
};
