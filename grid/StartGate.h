// The start of a grid told to play: the cells Play started (StartPending) wait until every one
// of them is ready to run from its picture at the start position (or has ended or failed) and
// then start at one instant; once the wait is over, those that show it start without the others
// and each late one once it shows it. Works on the grid's list of cells; used on the UI thread
// only (not thread-safe).
#pragma once

#include "GridOffsets.h"
#include "ScreenCell.h"

#include <cstddef>
#include <functional>
#include <vector>

class StartGate {
public:
    using Instant = GridPlayer::Instant;

    // The list must outlive the gate.
    explicit StartGate(std::vector<ScreenCell>& cells) : Cells(cells) {}

    // Play has marked the cells it starts; they wait for each other until `deadline`.
    void Open(Instant deadline);
    // Calls `start` for each pending cell that starts at `now`, in cell order, once it is no
    // longer pending; none while they wait for each other. The players' threads are woken once
    // all have been started.
    void Release(Instant now, const std::function<void(std::size_t)>& start);

    // Whether every cell a grid started at grid time `from` starts has moved past it, or has ended
    // or failed and never will; the joining ones, which start later, are not waited for.
    bool AllPast(const GridOffsets& offsets, double from) const;

    // On the grid's clock, of the cells that have moved and are not joining later: the smallest
    // position (of one not exactly 0), the largest, and the first cell at the smallest.
    struct Positions {
        double min = 0.0;
        double max = 0.0;
        unsigned index = 0;
        bool found = false;
    };
    // Reads every cell's position, keeping each one's last position that was not 0.
    Positions ReadPositions(const GridOffsets& offsets);

    // A started cell whose player has ended or failed: it can no longer move.
    static bool Finished(const ScreenCell& cell);
    // A cell that shows its picture at the start position, or never will.
    static bool StartPictureShown(const ScreenCell& cell);
    // Besides, it has the pictures after it to run on at once, or never will.
    static bool ReadyToStart(const ScreenCell& cell);

private:
    bool AllPending(bool (*test)(const ScreenCell&)) const;

    std::vector<ScreenCell>& Cells;
    // After this instant the cells Play started no longer wait for each other's start pictures.
    Instant Deadline{};
    bool StartingLate = false; // the wait is over and some started cells still wait for theirs
};
