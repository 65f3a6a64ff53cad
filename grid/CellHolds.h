// The one-shot holds of the grid's cells: a held cell resumes on its exact clock instant
// (ResumeAt), its wait timer only saying when to look, and a change of speed rescales what is
// left of every hold. Works on the grid's list of cells; used on the UI thread only (not
// thread-safe).
#pragma once

#include "GridTimerSource.h"
#include "ScreenCell.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

class CellHolds {
public:
    using Instant = GridPlayer::Instant;

    // Every hold's timer calls `fired` with itself. Both must outlive the holds.
    CellHolds(std::vector<ScreenCell>& cells, GridTimerSource& timers,
              GridTimerSource::Handler fired);

    // Holds cell i for hold_s clock seconds from `at`, in place of any hold it had. A held cell
    // is looked at no sooner than kShortestHoldMs; one joining at its channel's start shows
    // black until then and is looked at on the instant.
    void Start(std::size_t i, Instant at, double hold_s);
    // From the clock instant `at`, the joining cell i waits for the grid, playing at `speed`, to
    // reach its channel's start, its JoinLead_s away.
    void Join(std::size_t i, Instant at, double speed);
    // The cell whose hold `sender` ends, its timer released (and freed once its handler has
    // returned); none for a timer whose hold has been cancelled or replaced.
    std::optional<std::size_t> Ended(GridTimer& sender);
    // Grid seconds left, at `speed`, before the joining cell joins the others.
    double JoinLeft(const ScreenCell& cell, double speed) const;
    // Stops and releases the cell's timer; a joining cell keeps what is left of its wait, in grid
    // time at `speed`.
    void Cancel(ScreenCell& cell, double speed);
    // From the clock instant `at`, the cells move `rate` media seconds per clock second rather
    // than `was`: a hold under way ends when the main play cell has moved on by what is left of
    // the lead, which it now covers at the new speed.
    void Rescale(Instant at, double was, double rate);
    // Frees the timers released from inside their own handlers.
    void FreeReleased() { Released.clear(); }

    static constexpr int kShortestHoldMs = 100;

private:
    // Clock seconds left of the cell's hold now; never below 0.
    double Left(const ScreenCell& cell) const;
    // When to look at a hold of hold_s clock seconds: the hold ends on its exact instant.
    static int LookAfterMs(double hold_s, bool joining);

    std::vector<ScreenCell>& Cells;
    GridTimerSource& Timers;
    GridTimerSource::Handler Fired;
    std::vector<std::unique_ptr<GridTimer>> Released;
};
