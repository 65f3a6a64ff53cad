// What the keys, the mouse and the cell menu do to single cells of the grid: enlarge one and
// return to the grid, zoom, choose the cell heard, show the labels, each said on screen; what
// others do to a cell (save its picture, move its channel) is handed on with the cell. Cell keys
// act on the enlarged cell, or else on the one under the pointer. UI thread only.
#pragma once

#include "KeyTable.h"

#include <QObject>
#include <functional>
#include <optional>

class OnScreenMessage;
class QWidget;
class ScreenGrid;
class VideoWidget;

class CellControls : public QObject {
    Q_OBJECT
public:
    // other_action: what the menu's entries that are not about cells do (steps, go to time);
    // cell_action: the actions on a cell done elsewhere (saving its picture, moving its channel).
    CellControls(ScreenGrid& grid, OnScreenMessage& message,
                 std::function<void(KeyAction)> other_action,
                 std::function<void(KeyAction, unsigned)> cell_action = {});

    // A cell key; cell: the key's cell for EnlargeCell.
    void KeyPressed(KeyAction action, unsigned cell = 0);
    // The same action on a given cell, as the cell menu asks for it.
    void Act(KeyAction action, unsigned cell);
    // Double-click on a cell and its menu; true when the event was taken.
    bool Filter(QObject* watched, QEvent* event);

    // The cell whose panel holds the widget, or that lies under the pointer.
    std::optional<unsigned> CellOf(const QWidget* widget) const;
    std::optional<unsigned> CellUnderPointer() const;
    VideoWidget* VideoOf(unsigned cell) const;

private:
    void ToggleEnlarged(unsigned cell);
    void Enlarge(std::optional<unsigned> cell);
    void ResetZoom(unsigned cell);
    void ToggleHeard(unsigned cell);
    void ToggleLabels();
    void ShowMenu(unsigned cell, const QPoint& global_pos);
    // Says a zoom a wheel or a click set.
    void ZoomChanged(double zoom);

    ScreenGrid& Grid;
    OnScreenMessage& Message;
    std::function<void(KeyAction)> OtherAction;
    std::function<void(KeyAction, unsigned)> CellAction;
};
