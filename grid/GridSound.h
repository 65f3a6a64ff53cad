// How the grid sounds: how loud its players are, whether the grid is muted, and which one cell is
// heard while it is not. Works on the grid's lists of cells; used on the UI thread only (not
// thread-safe).
#pragma once

#include "ScreenCell.h"

#include <cstddef>
#include <vector>

class GridSound {
public:
    // The lists must outlive the sound.
    GridSound(std::vector<ScreenCell>& cells, std::vector<ScreenCell>& spares)
        : Cells(cells), Spares(spares) {}

    // 0 (silent) to 1 (as recorded), every player's, the spares' too, so that a set opened later
    // keeps it.
    void SetVolume(double volume);
    double GetVolume() const { return Volume; }
    // Muted, no cell is heard; the heard cell stays chosen for when it is not.
    void SetMuted(bool muted) { Muted = muted; }
    bool GetMuted() const { return Muted; }
    // Every cell in use but `heard` is muted, and that one too while the grid is.
    void Hear(std::size_t heard);

private:
    std::vector<ScreenCell>& Cells;
    std::vector<ScreenCell>& Spares;
    double Volume = 1.0;
    bool Muted = false;
};
