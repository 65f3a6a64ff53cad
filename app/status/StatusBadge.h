// A small badge in the top right corner of the video panel that keeps in view what is not as usual
// and would otherwise not show: the grid stopped while the cells keep their last pictures, a speed
// other than normal, the sound muted or at a volume other than 100 %, a zoomed cell, a cell heard
// other than the main one, and what else the window adds (a loop). Hidden while all is as usual. A
// sibling of the cells, never part of a cell's picture; clicks go through. UI thread only (not
// thread-safe).
#pragma once

#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

class ScreenGrid;
class ShownChannels;

class StatusBadge : public QWidget {
    Q_OBJECT
public:
    // An item of the badge: its text, empty while there is nothing to say.
    using Item = std::function<QString()>;

    // zoom_of: how far a cell's picture is zoomed (1: not).
    StatusBadge(QWidget& panel, const ScreenGrid& grid, const ShownChannels& channels,
                std::function<double(unsigned cell)> zoom_of);

    // An item shown after the grid's own.
    void AddItem(Item item);
    // Reads the state again and shows it.
    void Refresh();
    // What the badge says, its items in order; empty while hidden.
    QStringList Items() const { return Shown; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList ReadItems() const;

    const ScreenGrid& Grid;
    const ShownChannels& Channels;
    const std::function<double(unsigned)> ZoomOf;
    std::vector<Item> Extra;
    QStringList Shown;
};
