/*
 * Sets, clears and seeks the in and out points, which live in the set memory, so this class keeps
 * no copy that could go stale. The methods that change the range write it first and then end in
 * Changed, which has it remembered, redraws it on the position bar and reports the text. Each
 * command does nothing while the grid has no cells.
 */
#include "RangeControls.h"

#include "CommandRouter.h"
#include "LogSafeText.h"
#include "Logger.h"
#include "MediaTimeText.h"
#include "OnScreenMessage.h"
#include "ScreenGrid.h"
#include "SetMemory.h"
#include "TPlayerDisplay.h"

namespace {

void Log(const QString& text) {
    LogText(LogSafeText(text.toStdString()));
}

QString Clock(double time_s) {
    return MediaTimeText::Clock(time_s);
}

} // namespace

RangeControls::RangeControls(ScreenGrid& grid, SetMemory& memory, OnScreenMessage& message,
                             TPlayerDisplay& display)
    : Grid(grid), Memory(memory), Message(message), Display(display) {}

void RangeControls::Bind(CommandRouter& router) {
    router.Bind(KeyAction::SetInPoint, [this](const auto&) { SetEnd(true); });
    router.Bind(KeyAction::SetOutPoint, [this](const auto&) { SetEnd(false); });
    router.Bind(KeyAction::InOutFromMarks, [this](const auto&) { FromMarks(); });
    router.Bind(KeyAction::GoToInPoint, [this](const auto&) { GoTo(true); });
    router.Bind(KeyAction::GoToOutPoint, [this](const auto&) { GoTo(false); });
    router.Bind(KeyAction::ClearInOut, [this](const auto&) { Clear(); });
}

void RangeControls::SetEnd(bool in) {
    if (!Grid.HasCells())
        return;
    const double now_s = Grid.GetPlayPos();
    InOut& range = Memory.Range();
    // References, so that one body serves both ends: writing end or resetting other changes the
    // remembered range itself.
    std::optional<double>& end = in ? range.in_s : range.out_s;
    std::optional<double>& other = in ? range.out_s : range.in_s;
    end = now_s;
    QString text = QString(in ? "In point at %1" : "Out point at %1").arg(Clock(now_s));
    // The comparison is strict, so both ends may share one instant. With the out point at 25 s, an
    // in point set at 30 s clears it, while one set at 25 s keeps it.
    if (other && (in ? *other < now_s : *other > now_s)) {
        other.reset();
        text +=
            in ? " (the out point before it is cleared)" : " (the in point after it is cleared)";
    }
    Changed(text);
}

void RangeControls::FromMarks() {
    if (!Grid.HasCells())
        return;
    const std::vector<Mark>& marks = Memory.Marks().Items();
    // A mark gone to is where the user is, though the frame landed on lies a little off it.
    const double now_s = Grid.GetPlayPos() + MarkList::kStepTolerance_s;
    // Counts the marks up to now, which relies on the list being in time order. With marks at 5,
    // 12 and 20 s and the grid at 12 s, after ends at 2 and the range becomes 12 to 20 s.
    std::size_t after = 0;
    while (after < marks.size() && marks[after].time_s <= now_s)
        ++after;
    // Both neighbours must exist, since the range is read from after - 1 and after; otherwise the
    // old range stays.
    if (after == 0 || after == marks.size()) {
        Message.Show(marks.empty() ? "No marks"
                     : after == 0  ? "No mark at or before this moment"
                                   : "No mark after this moment");
        return;
    }
    Memory.Range() = {marks[after - 1].time_s, marks[after].time_s};
    Changed(QString("In and out at the marks: %1 to %2")
                .arg(Clock(marks[after - 1].time_s), Clock(marks[after].time_s)));
}

void RangeControls::GoTo(bool in) {
    if (!Grid.HasCells())
        return;
    const std::optional<double> time_s = in ? Memory.Range().in_s : Memory.Range().out_s;
    if (!time_s) {
        Message.Show(in ? "No in point set" : "No out point set");
        return;
    }
    const QString when = Clock(*time_s);
    Log((in ? "Go to in point " : "Go to out point ") + when);
    Grid.SetPlayPos(*time_s);
    Message.Show((in ? "In point \u2192 " : "Out point \u2192 ") + when);
}

void RangeControls::Clear() {
    if (!Grid.HasCells())
        return;
    Memory.Range() = {};
    Changed("In and out points cleared");
}

void RangeControls::Show() {
    Display.SetRange(Memory.Range().in_s, Memory.Range().out_s);
}

// Callers must have written the range already, as Show reads it back from the memory.
void RangeControls::Changed(const QString& text) {
    Memory.InOutChanged();
    Show();
    Log(text);
    Message.Show(text);
}
