// Which cell of the grid, if any, is enlarged to fill the video panel, and where each cell goes
// then: the enlarged one over the whole panel, the others hidden. A plain value; not thread-safe.
#pragma once

#include <QRect>
#include <QSize>
#include <optional>

class CellFocus {
public:
    // Where one cell goes and whether it is seen.
    struct Place {
        QRect geometry;
        bool shown = true;
    };

    std::optional<unsigned> enlarged() const { return enlarged_; }
    // None returns to the grid.
    void setEnlarged(std::optional<unsigned> cell) { enlarged_ = cell; }

    // The cell `step` places on from the enlarged one among `count` cells, round the ends;
    // none when no cell is enlarged or there are no cells.
    std::optional<unsigned> neighbour(unsigned count, int step) const;

    // Cell `index` of a grid of `columns` columns of cells of `cell` size, in a panel of `panel`
    // size.
    Place placeOf(unsigned index, unsigned columns, QSize cell, QSize panel) const;

private:
    std::optional<unsigned> enlarged_;
};
