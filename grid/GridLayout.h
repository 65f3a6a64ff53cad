// How the grid's panel is cut into cells for a set's channels: the columns and rows that show a
// picture of the set's reference size largest, undistorted, and the size of each cell. A plain
// value; not thread-safe.
#pragma once

#include <QSize>

class GridLayout {
public:
    // The most columns a layout has, however wide the panel.
    static constexpr unsigned kMaxColumns = 10;

    // No layout: 0 x 0 cells of no size.
    GridLayout() = default;

    // The layout of `channels` cells in `panel` that shows a picture of `reference` size largest;
    // ties go to fewer columns. A reference side of 0 (a set that measured no size) counts as 1
    // pixel, so the choice then favours the other side alone. No layout when no candidate fits.
    static GridLayout Choose(QSize panel, unsigned channels, QSize reference);

    unsigned columns() const { return columns_; }
    unsigned rows() const { return rows_; }
    // Every cell's size: the panel divided by the columns and rows, rounded down.
    QSize cell() const { return cell_; }
    bool empty() const { return columns_ == 0; }

private:
    GridLayout(unsigned columns, unsigned rows, QSize cell)
        : columns_(columns), rows_(rows), cell_(cell) {}

    unsigned columns_ = 0;
    unsigned rows_ = 0;
    QSize cell_{0, 0};
};
