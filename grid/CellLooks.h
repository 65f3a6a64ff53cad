// How the grid's cells look, through their views: each one's label (its channel's name and
// offset, names shown or not, the heard cell marked), black while its channel has no picture at
// the grid's time, and every picture frozen from a seek until all cells show their new ones, so
// that all change at once. Works on the grid's list of cells; used on the UI thread only (not
// thread-safe).
#pragma once

#include "ScreenCell.h"

#include <cstddef>
#include <vector>

struct VideoChannel;

class CellLooks {
public:
    using Instant = GridPlayer::Instant;

    // The list must outlive the looks.
    explicit CellLooks(std::vector<ScreenCell>& cells) : Cells(cells) {}

    // Cell i's label: its channel's name (none: the name stays), how much later its channel is
    // shown and whether names are shown.
    void Label(std::size_t i, const VideoChannel* channel, double offset_s, bool shown);
    // The heard cell's label has the speaker mark, the others' none.
    void MarkHeard(std::size_t heard);
    // The label of the cell frames are counted in has the "#" mark, the others' none.
    void MarkCounted(std::size_t counted);
    // Black, or pictures again, told to the view only when it changes.
    void ShowNoPicture(ScreenCell& cell, bool none);

    // Freezes every cell's picture until `deadline` at the latest. While frozen already (a seek
    // after a seek), the first deadline stands: a grid sought again and again still changes its
    // pictures at every deadline.
    void Freeze(Instant deadline);
    bool Frozen() const { return PicturesFrozen; }
    Instant ThawDeadline() const { return Deadline; }
    void Thaw();

private:
    // Cell `marked`'s label has the mark, the others' none.
    void MarkOne(std::size_t marked, void (CellView::*mark)(bool));
    void FreezeViews(bool frozen);

    std::vector<ScreenCell>& Cells;
    bool PicturesFrozen = false;
    Instant Deadline{}; // when frozen pictures thaw at the latest
};
