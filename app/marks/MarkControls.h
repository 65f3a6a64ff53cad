// What the mark keys and the marks box do: a mark at the current instant with a note typed for
// it, going to the previous or next mark on every cell, the list of marks to go to, rename or
// delete, and the marks as CSV; each said on screen and logged, the position bar's ticks kept in
// step and the marks remembered with the set at once. UI thread only (not thread-safe).
#pragma once

#include <QObject>
#include <QString>
#include <functional>

class CommandRouter;
class OnScreenMessage;
class ScreenGrid;
class SetMemory;
class ShownChannels;
class TPlayerDisplay;
class QWidget;

class MarkControls : public QObject {
    Q_OBJECT
public:
    // set_file: the set on show, as opened; window: the boxes' parent.
    MarkControls(ScreenGrid& grid, const ShownChannels& channels, SetMemory& memory,
                 OnScreenMessage& message, TPlayerDisplay& display,
                 std::function<QString()> set_file, QWidget& window);

    // Binds the mark commands.
    void Bind(CommandRouter& router);
    // Adds a mark at the grid's instant, asking for its note.
    void Add();
    // Puts every cell on the previous (-1) or next (+1) mark.
    void Step(int direction);
    // The marks box.
    void List();
    // The position bar's ticks for the marks of the set now shown.
    void ShowTicks();

private:
    void GoTo(double time_s, const QString& what);
    void Changed();
    void Export();

    ScreenGrid& Grid;
    const ShownChannels& Channels;
    SetMemory& Memory;
    OnScreenMessage& Message;
    TPlayerDisplay& Display;
    std::function<QString()> SetFile;
    QWidget& Window;
};
