/*
 * Tries each column count up to kMaxColumns and keeps the one whose cells show the reference
 * picture at the largest undistorted scale.
 */
#include "GridLayout.h"

GridLayout GridLayout::Choose(QSize panel, unsigned channels, QSize reference) {
    if (channels == 0)
        return {};
    const double rw = reference.width() > 0 ? reference.width() : 1;
    const double rh = reference.height() > 0 ? reference.height() : 1;
    double best = 0.0;
    GridLayout chosen;
    for (unsigned c = 1; c <= kMaxColumns; ++c) {
        // Rounds up so that no channel lacks a cell: 5 channels in 2 columns give (2 + 5 - 1) / 2
        // = 3 rows.
        const unsigned r = (c + channels - 1) / c;
        const int w = panel.width() / static_cast<int>(c);
        const int h = panel.height() / static_cast<int>(r);
        if (w <= 0 || h <= 0)
            continue;
        const double sx = w / rw;
        const double sy = h / rh;
        const double s = sy >= sx ? sx : sy;
        if (s > best) {
            best = s;
            chosen = GridLayout(c, r, QSize(w, h));
        }
    }
    return chosen;
}
