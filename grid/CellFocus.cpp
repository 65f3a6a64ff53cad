/*
 * One optional index decides everything here: unset, cells take their places in the grid; set,
 * every cell gets the whole panel and only the enlarged one is shown.
 */
#include "CellFocus.h"

std::optional<unsigned> CellFocus::neighbour(unsigned count, int step) const {
    if (!enlarged_ || count == 0)
        return std::nullopt;
    const long long n = count;
    // The second remainder mends negative ones: from cell 0 of 4, step -1 gives -1, then 3.
    return static_cast<unsigned>(((static_cast<long long>(*enlarged_) + step) % n + n) % n);
}

CellFocus::Place CellFocus::placeOf(unsigned index, unsigned columns, QSize cell,
                                    QSize panel) const {
    if (enlarged_)
        return {QRect(QPoint(0, 0), panel), index == *enlarged_};
    const auto column = static_cast<int>(index % columns);
    const auto row = static_cast<int>(index / columns);
    return {QRect(QPoint(column * cell.width(), row * cell.height()), cell), true};
}
