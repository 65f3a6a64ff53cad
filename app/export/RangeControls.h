// The range a user exports: its in and out points set at the current instant or at the marks
// around it, gone to and cleared, each said on screen and logged, shown on the position bar and
// remembered with the set at once. UI thread only (not thread-safe).
#pragma once

#include <QString>

class CommandRouter;
class OnScreenMessage;
class ScreenGrid;
class SetMemory;
class TPlayerDisplay;

class RangeControls {
public:
    RangeControls(ScreenGrid& grid, SetMemory& memory, OnScreenMessage& message,
                  TPlayerDisplay& display);

    // Binds the in and out commands.
    void Bind(CommandRouter& router);
    // Sets the in (or out) point at the grid's instant; the other end is cleared when it no longer
    // lies on its side.
    void SetEnd(bool in);
    // The in point at the mark at or before the grid's instant, the out point at the next mark.
    void FromMarks();
    // Puts every cell on the in (or out) point.
    void GoTo(bool in);
    void Clear();
    // The position bar's range for the set now shown.
    void Show();

private:
    // The range changed: shown, remembered, said and logged as text.
    void Changed(const QString& text);

    ScreenGrid& Grid;
    SetMemory& Memory;
    OnScreenMessage& Message;
    TPlayerDisplay& Display;
};
