// mpv's one-process grid beside ours: the same file given to every cell, scaled down and stacked
// into one picture by its filter graph (--lavfi-complex with xstack), played by the mpv program
// with no window and no sound device, measured from inside by a script of its own (its CPU from
// /proc, its position and its dropped frames) after a warm-up, and from outside for its resident
// memory and threads at the end. mpv is not a dependency: when it is not on PATH the comparison is
// left out. Thread-safe: calls share no state.
#pragma once

#include <QSize>
#include <QString>
#include <optional>

struct MpvGridPlay {
    QString path;     // the file every cell plays
    int channels = 1; // cells
    double rate = 1.0;
    double warm_up_s = 0.0;  // played before the measured stretch
    int seconds = 0;         // the measured stretch
    QSize panel{672, 408};   // the grid's picture, which its cells fill
    int decoder_threads = 0; // its --vd-lavc-threads for every file; 0: its own choice
};

struct MpvGridRun {
    double cores = 0.0;         // CPU seconds of the mpv process per wall second
    double pace = 0.0;          // media seconds played per wall second (the speed when on time)
    double dropped_per_s = 0.0; // pictures its output dropped as late
    double decoder_dropped_per_s = 0.0; // pictures it told the decoders to skip
    double resident_mb = 0.0;           // the mpv process's resident memory at the end
    int threads = 0;                    // the mpv process's threads at the end
};

// The mpv program; empty when there is none.
QString mpvProgram();

// Plays the grid and measures it; links to the file and the script go into folder. Nothing when
// it cannot (why says why).
std::optional<MpvGridRun> measureMpvGrid(const MpvGridPlay& play, const QString& folder,
                                         QString& why);
