// Lays a snapshot's decoded pictures out as a grid for its grid picture: each picture pixel for
// pixel, centred on black in a tile the size of the largest, row by row. Thread-safe: a pure
// function.
#pragma once

#include <QImage>
#include <vector>

class SnapshotGrid {
public:
    // The pictures in columns columns (at least one), as many rows as they need; a null picture
    // leaves its tile black. Null when there is no picture at all.
    static QImage Compose(const std::vector<QImage>& pictures, int columns);
};
