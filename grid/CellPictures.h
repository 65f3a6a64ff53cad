// Takes the pictures of a grid's cells at one instant for a snapshot, each from its player's
// decoded frame at the recording's own size: a running grid is paused (every cell then stands on
// the main play cell's position), the pictures are taken, and a grid that was running plays on
// once every cell has answered. Used on the UI thread only (not thread-safe).
#pragma once

#include <QImage>
#include <functional>
#include <optional>
#include <vector>

class ScreenGrid;

class CellPictures {
public:
    struct Picture {
        unsigned cell = 0;
        QImage image;            // at the recording's own size; null when the cell had none
        double position_s = 0.0; // the media time of its frame
    };
    // The pictures of the cells asked for that stand at the instant, in cell order.
    using Taken = std::function<void(double instant_s, std::vector<Picture> pictures)>;

    // Takes the picture of `cell`, or with none of every cell, at the grid's position; `taken`
    // is called once every picture is in (at once when no cell stands there), unless the grid's
    // players are gone first. Cells whose channel ends before that position show no picture of
    // it, nor do those whose channel starts after it: they are left out.
    static void Take(ScreenGrid& grid, std::optional<unsigned> cell, Taken taken);
};
