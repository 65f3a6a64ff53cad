// The grid's A-B loop, as mpv's `l`: the first press marks its start at the grid's time, the second
// its end, the third clears it; while it has both, a grid that plays past the end goes back to the
// start, every cell on the grid's one clock. Said on screen, and in a badge's words while set.
// UI thread only (not thread-safe).
#pragma once

#include <QString>
#include <memory>
#include <optional>

class CommandRouter;
class GridTimer;
class GridTimerSource;
class OnScreenMessage;
class ScreenGrid;

class AbLoop {
public:
    // How often a looping grid's time is looked at: a loop overshoots its end by at most this,
    // times the speed.
    static constexpr int kCheck_ms = 10;
    // An end marked at the set's end lies this much before it, so that the grid loops before its
    // cells stop at their ends.
    static constexpr double kEndMargin_s = 0.25;

    // timers: makes the timer that watches the grid's time; it outlives the loop.
    AbLoop(ScreenGrid& grid, OnScreenMessage& message, GridTimerSource& timers);
    ~AbLoop();

    void Bind(CommandRouter& router);
    // The key: start, end, clear in turn.
    void Press();
    // Forgets the loop, as for a new set.
    void Clear();

    std::optional<double> Start() const { return Start_s; }
    std::optional<double> End() const { return End_s; }
    // "Loop 0:10–0:20", "Loop from 0:10"; empty without a loop.
    QString Text() const;

private:
    void Check();

    ScreenGrid& Grid;
    OnScreenMessage& Message;
    std::unique_ptr<GridTimer> Timer;
    std::optional<double> Start_s;
    std::optional<double> End_s;
};
