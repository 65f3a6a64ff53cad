// Takes the pictures of a grid's cells at one instant for a snapshot, each from its player's
// decoded frame at the recording's own size: a running grid is paused (every cell then stands on
// the main play cell's position), the pictures are taken, and a grid that was running plays on
// once the receiver lets go of them. Used on the UI thread only (not thread-safe).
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
    // Keeps a grid that was running paused on the pictures' instant until it is let go or
    // destroyed, so that packing the pictures does not compete with playing cells for the
    // processor. It plays on only when it still stands where it was paused: nothing else (a
    // seek, a step, a new set) was done to it meanwhile.
    class Hold {
    public:
        Hold() = default;
        Hold(ScreenGrid& grid, double instant_s) : grid_(&grid), instant_s_(instant_s) {}
        Hold(Hold&& other) noexcept;
        Hold& operator=(Hold&& other) noexcept;
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        ~Hold() { release(); }
        void release();
        // Lets go without playing on, for an owner that is going away.
        void dismiss() { grid_ = nullptr; }

    private:
        ScreenGrid* grid_ = nullptr; // none: nothing to play on
        double instant_s_ = 0.0;
    };

    // The pictures of the cells asked for that stand at the instant, in cell order, and the
    // hold on a grid that was running.
    using Taken = std::function<void(double instant_s, std::vector<Picture> pictures, Hold hold)>;

    // Takes the picture of `cell`, or with none of every cell, at the grid's position; `taken`
    // is called once every picture is in (at once when no cell stands there), unless the grid's
    // players are gone first. Cells whose channel ends before that position show no picture of
    // it, nor do those whose channel starts after it: they are left out.
    static void Take(ScreenGrid& grid, std::optional<unsigned> cell, Taken taken);
};
