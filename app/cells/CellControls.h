// What the keys, the mouse and the cell menu do to single cells of the grid: enlarge one and
// return to the grid, zoom, choose the cell heard, show the labels, each said on screen with the
// cell's channel by name; a double click enlarges a cell, a right click opens its menu, whose
// entries run as commands. UI thread only (not thread-safe).
#pragma once

#include "CellMenu.h"

#include <QObject>
#include <functional>
#include <optional>

class CommandRouter;
class OnScreenMessage;
class QWidget;
class ScreenGrid;
class ShownChannels;
class CellView;
class VideoWidget;

class CellControls : public QObject {
    Q_OBJECT
public:
    CellControls(ScreenGrid& grid, const ShownChannels& channels, OnScreenMessage& message);

    // Binds the commands on cells; the router runs the menu's entries too.
    void Bind(CommandRouter& router);
    // What Esc does once the grid is on show (the window leaves full screen).
    void SetBeyondGrid(std::function<void()> beyond) { BeyondGrid = std::move(beyond); }
    // Adds how the window stands to a menu's state, for the entries' wording.
    void SetMenuState(std::function<void(CellMenu::State&)> fill) {
        FillMenuState = std::move(fill);
    }

    // The cell whose panel holds the widget.
    std::optional<unsigned> CellOf(const QWidget* widget) const;
    // What the grid shows the cell's pictures in; none for no such cell.
    CellView* ViewOf(unsigned cell) const;
    // How far the cell's picture is zoomed; 1 when it is not, or there is no such cell.
    double ZoomOf(unsigned cell) const;
    // The cell's channel as messages name it.
    QString NameOf(unsigned cell) const;
    // Whether the cell's channel has sound; none while its player does not know yet.
    std::optional<bool> HasSound(unsigned cell) const;

private:
    // Double-click on a cell and its menu.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void ToggleEnlarged(unsigned cell);
    void Enlarge(std::optional<unsigned> cell);
    void ResetZoom(unsigned cell);
    void ToggleHeard(unsigned cell);
    void ToggleLabels();
    void ShowMenu(unsigned cell, const QPoint& global_pos);
    // Says a zoom a wheel or a click set on the video of a cell.
    void ZoomChanged(const VideoWidget* video, double zoom);

    ScreenGrid& Grid;
    const ShownChannels& Channels;
    OnScreenMessage& Message;
    CommandRouter* Router = nullptr;
    std::function<void()> BeyondGrid;
    std::function<void(CellMenu::State&)> FillMenuState;
};
