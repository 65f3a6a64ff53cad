// The overload part of the grid benchmark: grids of today's recorders' channels, more than two
// cores can decode in full, each played in a real screen grid (673 x 410 window) and measured for
// what the user sees and hears when the machine is too slow: the share of paint passes with every
// cell on one instant, the pictures each cell shows per second (and how evenly over the cells),
// how long posted events (as key presses) and seeks and pauses take to show, gaps in the sound
// of the heard cell (through a sound server of the benchmark's own, recorded), and CPU, beside
// the same files decoded alone at the same pace and beside mpv's one-process grid. Not
// thread-safe: runs on the UI thread of a QApplication.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class SoundServer;

struct GridOverloadOptions {
    int seconds = 8; // measured per run, after the warm-up
    // Played before the measured stretch: the grid's first seconds, while its decoding finds the
    // rung the machine can keep up with, count or (longer) do not.
    double warm_up_s = 2.0;
    int runs = 3;     // the grid, the plain decoding and mpv alternate, this many times each
    int seeks = 3;    // per run, after the measured stretch
    int pauses = 2;   // likewise
    QStringList sets; // which sets (gridOverloadSetNames()); empty: all
    QString footage;  // where the generated footage is kept between runs
    bool mpv = true;  // beside mpv's grid, when mpv is on PATH
};

// Names of the sets, for the usage text.
QString gridOverloadSetNames();

// The sound server the grid's heard cell plays to, started (and named to Qt in PULSE_SERVER)
// before the application starts any thread; null when it cannot be started (why says why).
std::unique_ptr<SoundServer> startOverloadSoundServer(QString& why);

// Measures and prints the figures; returns the program's exit code. sound: the server started
// above, or null (then sound gaps are not measured; sound_why is printed instead).
int runGridOverloadBench(const GridOverloadOptions& options, const SoundServer* sound,
                         const QString& sound_why);
