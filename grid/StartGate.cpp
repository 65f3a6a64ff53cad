#include "StartGate.h"

#include "Logger.h"
#include "WakeBatch.h"

#include <algorithm>

void StartGate::Open(Instant deadline) {
    Deadline = deadline;
    StartingLate = false;
}

bool StartGate::Finished(const ScreenCell& cell) {
    const PlayState state = cell.Player->playState();
    return state == PlayState::Stopped || state == PlayState::MediaEnded ||
           state == PlayState::Undefined;
}

bool StartGate::StartPictureShown(const ScreenCell& cell) {
    return cell.Player->positionShown() || Finished(cell);
}

bool StartGate::ReadyToStart(const ScreenCell& cell) {
    // Not Finished: a cell still opening when the grid started is Stopped once it has opened, at
    // its first picture, and has to be ready to run from there like the others. A player that
    // failed or ended says itself that no more pictures will come.
    return cell.Player->readyToRun();
}

bool StartGate::AllPast(const GridOffsets& offsets, double from) const {
    for (std::size_t i = 0; i < Cells.size(); ++i) {
        const ScreenCell& cell = Cells[i];
        if (!offsets.endsAfter(i, from) || (cell.Joining && !cell.StartPending))
            continue;
        // A cell that has ended or failed will never move: it does not hold up the start.
        // One not started yet does, also when it is Stopped, having just opened.
        if (cell.StartPending ||
            (cell.Player->currentPosition() <= offsets.channelTime(i, from) && !Finished(cell)))
            return false;
    }
    return true;
}

bool StartGate::AllPending(bool (*test)(const ScreenCell&)) const {
    return std::all_of(Cells.begin(), Cells.end(),
                       [test](const ScreenCell& c) { return !c.StartPending || test(c); });
}

StartGate::Positions StartGate::ReadPositions(const GridOffsets& offsets) {
    Positions result;
    bool first = true;
    for (std::size_t i = 0; i < Cells.size(); ++i) {
        const double p = Cells[i].Player->currentPosition();
        if (p == 0.0 || Cells[i].Joining)
            continue;
        Cells[i].LastPos = p;
        const double g = offsets.gridTime(i, p);
        if (g > result.max)
            result.max = g;
        if (first || g < result.min) {
            result.min = g;
            result.index = static_cast<unsigned>(i);
        }
        first = false;
    }
    result.found = !first;
    return result;
}

void StartGate::Release(Instant now, const std::function<void(std::size_t)>& start) {
    // A cell started while another still shows an older picture would move on while the other
    // stands still, and one started with its seek's picture alone could stand still on it while
    // its next ones are decoded: they start together, once all are ready.
    if (!AllPending(ReadyToStart) && now < Deadline)
        return;
    const WakeBatch wakes;
    const bool all_shown = AllPending(StartPictureShown);
    // A cell still without its picture when the wait is over starts when it has it, behind the
    // others, and the sync holds the others for its lag.
    const bool first_late_start = !all_shown && !StartingLate;
    StartingLate = !all_shown;
    for (std::size_t i = 0; i < Cells.size(); ++i) {
        ScreenCell& cell = Cells[i];
        if (!cell.StartPending)
            continue;
        if (!StartPictureShown(cell)) {
            if (first_late_start)
                LogMessage("cell %d shows no picture yet and starts late", static_cast<int>(i));
            continue;
        }
        cell.StartPending = false;
        start(i);
    }
}
