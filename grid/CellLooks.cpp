/*
 * Passes the look of the grid's cells on to their views, skipping cells whose player has none. The
 * frozen state is kept once for the whole grid, and the deadline is only stored: the caller has to
 * watch ThawDeadline() and call Thaw().
 */
#include "CellLooks.h"

#include "VideoSet.h"

#include <QString>

void CellLooks::Label(std::size_t i, const VideoChannel* channel, double offset_s, bool shown) {
    CellView* view = Cells[i].Player->view();
    if (!view)
        return;
    if (channel)
        view->setLabel(QString::fromStdString(channel->Name));
    view->setLabelOffset(offset_s);
    view->setLabelsShown(shown);
}

void CellLooks::MarkHeard(std::size_t heard) {
    MarkOne(heard, &CellView::setAudible);
}

void CellLooks::MarkCounted(std::size_t counted) {
    MarkOne(counted, &CellView::setCounted);
}

// Visits the whole list, so the previous cell's mark is cleared in the same pass; an index past
// the end clears every mark.
void CellLooks::MarkOne(std::size_t marked, void (CellView::*mark)(bool)) {
    for (std::size_t i = 0; i < Cells.size(); ++i)
        if (CellView* view = Cells[i].Player->view())
            (view->*mark)(i == marked);
}

void CellLooks::ShowNoPicture(ScreenCell& cell, bool none) {
    if (cell.NoPicture == none)
        return;
    cell.NoPicture = none;
    if (CellView* view = cell.Player->view())
        view->setNoPicture(none);
}

void CellLooks::Freeze(Instant deadline) {
    // Leaving here keeps the first deadline, so repeated seeks cannot put off the thaw.
    if (PicturesFrozen)
        return;
    PicturesFrozen = true;
    Deadline = deadline;
    FreezeViews(true);
}

void CellLooks::Thaw() {
    if (!PicturesFrozen)
        return;
    PicturesFrozen = false;
    FreezeViews(false);
}

void CellLooks::FreezeViews(bool frozen) {
    for (ScreenCell& cell : Cells)
        if (CellView* view = cell.Player->view())
            view->setFrozen(frozen);
}
