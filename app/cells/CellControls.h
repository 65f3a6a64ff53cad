// What the keys, the mouse and the cell menu do to single cells of the grid: enlarge one and
// return to the grid, zoom, choose the cell heard, show the labels, each said on screen; a double
// click enlarges a cell, a right click opens its menu, whose entries run as commands. UI thread
// only (not thread-safe).
#pragma once

#include <QObject>
#include <optional>

class CommandRouter;
class OnScreenMessage;
class QWidget;
class ScreenGrid;
class VideoWidget;

class CellControls : public QObject {
    Q_OBJECT
public:
    CellControls(ScreenGrid& grid, OnScreenMessage& message);

    // Binds the commands on cells; the router runs the menu's entries too.
    void Bind(CommandRouter& router);

    // The cell whose panel holds the widget.
    std::optional<unsigned> CellOf(const QWidget* widget) const;
    VideoWidget* VideoOf(unsigned cell) const;

private:
    // Double-click on a cell and its menu.
    bool eventFilter(QObject* watched, QEvent* event) override;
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
    CommandRouter* Router = nullptr;
};
