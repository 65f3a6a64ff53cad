// mpv's one-process grid beside ours: the same file given to every cell, scaled down and stacked
// into one picture by its filter graph (--lavfi-complex with xstack), played by the mpv program
// with no window and no sound device, measured from inside by a script of its own (its CPU from
// /proc, its position and its dropped frames) after a warm-up. mpv is not a dependency: when it
// is not on PATH the comparison is left out. Thread-safe: calls share no state.
#pragma once

#include <QString>
#include <optional>

struct MpvGridRun {
    double cores = 0.0;         // CPU seconds of the mpv process per wall second
    double pace = 0.0;          // media seconds played per wall second (the speed when on time)
    double dropped_per_s = 0.0; // pictures its output dropped as late
    double decoder_dropped_per_s = 0.0; // pictures it told the decoders to skip
};

// The mpv program; empty when there is none.
QString mpvProgram();

// Plays `channels` copies of the file at path at `rate` for warm_up_s and then `seconds`,
// measured over the latter; links to the file and the script go into folder. Nothing when it
// cannot (why says why).
std::optional<MpvGridRun> measureMpvGrid(const QString& path, int channels, double rate,
                                         double warm_up_s, int seconds, const QString& folder,
                                         QString& why);
