/*
 * Times how long cells stay held. ResumeAt holds the exact end of a hold, while the timer, tagged
 * with the cell's index, only prompts a look at it. Ended() turns a firing timer back into its
 * cell, and a cancelled join leaves its remaining wait in JoinLead_s, from which Join() can start
 * again.
 */
#include "CellHolds.h"

#include "Logger.h"

#include <algorithm>

CellHolds::CellHolds(std::vector<ScreenCell>& cells, GridTimerSource& timers,
                     GridTimerSource::Handler fired)
    : Cells(cells), Timers(timers), Fired(std::move(fired)) {}

// Fractions of a millisecond are cut off: 0.0405 s gives 40 ms for a joining cell, but 100 ms for
// another.
int CellHolds::LookAfterMs(double hold_s, bool joining) {
    const int hold_ms = static_cast<int>(hold_s * 1000.0);
    return joining ? std::max(0, hold_ms) : std::max(kShortestHoldMs, hold_ms);
}

void CellHolds::Start(std::size_t i, Instant at, double hold_s) {
    ScreenCell& cell = Cells[i];
    cell.ResumeAt = MasterClock::after(at, hold_s);
    cell.WaitTimer = Timers.createOneShot(Fired);
    cell.WaitTimer->setTag(static_cast<int>(i));
    cell.WaitTimer->start(LookAfterMs(hold_s, cell.Joining));
}

void CellHolds::Join(std::size_t i, Instant at, double speed) {
    // Grid seconds become clock seconds: a lead of 6 s at speed 2 is a wait of 3 s, so speed must
    // not be 0.
    const double hold_s = Cells[i].JoinLead_s / speed;
    LogMessage("cell %d waits %0.2f s for its channel's start", static_cast<int>(i), hold_s);
    Start(i, at, hold_s);
}

std::optional<std::size_t> CellHolds::Ended(GridTimer& sender) {
    const int i = sender.tag();
    // A cancelled hold leaves no timer and a replaced one a different timer, so comparing
    // addresses turns away a late call.
    if (i < 0 || static_cast<std::size_t>(i) >= Cells.size() ||
        Cells[static_cast<std::size_t>(i)].WaitTimer.get() != &sender)
        return std::nullopt;
    // The timer is running its handler: it is freed after that has returned.
    Released.push_back(std::move(Cells[static_cast<std::size_t>(i)].WaitTimer));
    return static_cast<std::size_t>(i);
}

double CellHolds::Left(const ScreenCell& cell) const {
    return std::max(0.0, MasterClock::secondsBetween(Timers.now(), cell.ResumeAt));
}

double CellHolds::JoinLeft(const ScreenCell& cell, double speed) const {
    return cell.WaitTimer ? Left(cell) * speed : cell.JoinLead_s;
}

void CellHolds::Cancel(ScreenCell& cell, double speed) {
    if (!cell.WaitTimer)
        return;
    if (cell.Joining)
        cell.JoinLead_s = Left(cell) * speed;
    cell.WaitTimer->stop();
    cell.WaitTimer.reset();
}

void CellHolds::Rescale(Instant at, double was, double rate) {
    for (ScreenCell& cell : Cells) {
        if (!cell.WaitTimer || cell.ResumeAt <= at)
            continue;
        // With 4 s left, going from speed 1 to 2 leaves 4 * 1 / 2 = 2 s.
        const double left_s = MasterClock::secondsBetween(at, cell.ResumeAt) * was / rate;
        cell.ResumeAt = MasterClock::after(at, left_s);
        cell.WaitTimer->start(LookAfterMs(left_s, cell.Joining));
    }
}
