/*
 * Two optional times hold the whole state: neither set, the start only, or both. Press moves
 * through these in turn, and the repeating timer is started only once both are set, which is why
 * Check reads End_s without testing it. Clear stops the timer and empties both times together, so
 * it must stay the one way back to no loop.
 */
#include "AbLoop.h"

#include "CommandRouter.h"
#include "GridTimer.h"
#include "GridTimerSource.h"
#include "Logger.h"
#include "OnScreenMessage.h"
#include "ScreenGrid.h"
#include "TimeEntry.h"

#include <algorithm>
#include <utility>

AbLoop::AbLoop(ScreenGrid& grid, OnScreenMessage& message, GridTimerSource& timers)
    : Grid(grid), Message(message) {
    Timer = timers.createRepeating([this](GridTimer&) { Check(); });
}

AbLoop::~AbLoop() = default;

void AbLoop::Bind(CommandRouter& router) {
    router.Bind(KeyAction::AbLoop, [this](const auto&) { Press(); });
}

void AbLoop::Press() {
    if (!Grid.HasCells())
        return;
    // The outer max matters for a set shorter than the margin: at 0.2 s long the limit is -0.05,
    // and the mark becomes 0.
    const double now_s =
        std::max(0.0, std::min(Grid.GetPlayPos(), Grid.GetDuration() - kEndMargin_s));
    if (!Start_s) {
        Start_s = now_s;
        LogText(("Loop start " + TimeEntry::Format(now_s)).toStdString());
        Message.Show("Loop start " + TimeEntry::Format(now_s) + " \u2014 L again at its end");
        return;
    }
    if (!End_s) {
        // The first mark is kept, so the next press can still set an end.
        if (now_s == *Start_s) {
            Message.Show("The loop's end must lie after its start");
            return;
        }
        // Marked going back: the earlier time starts the loop.
        End_s = now_s;
        if (*End_s < *Start_s)
            std::swap(*Start_s, *End_s);
        LogText(("Loop " + TimeEntry::Format(*Start_s) + " to " + TimeEntry::Format(*End_s))
                    .toStdString());
        Message.Show(Text());
        Timer->start(kCheck_ms);
        return;
    }
    Clear();
    LogText("Loop cleared");
    Message.Show("Loop cleared");
}

void AbLoop::Clear() {
    Timer->stop();
    Start_s.reset();
    End_s.reset();
}

QString AbLoop::Text() const {
    if (!Start_s)
        return {};
    if (!End_s)
        return "Loop from " + TimeEntry::Format(*Start_s, false);
    return QString("Loop %1\u2013%2")
        .arg(TimeEntry::Format(*Start_s, false), TimeEntry::Format(*End_s, false));
}

void AbLoop::Check() {
    if (!Grid.HasCells()) {
        Clear();
        return;
    }
    // A paused grid may stand past the end without being pulled back.
    if (Grid.GetState() == GridState::Playing && Grid.GetPlayPos() >= *End_s)
        Grid.SetPlayPos(*Start_s);
}
