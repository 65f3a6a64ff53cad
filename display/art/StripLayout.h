// Where the transport strip's four buttons sit: their hit circles and their slices of the strip,
// in strip coordinates. The artwork generator draws on these and the tests of its images check
// against them, so the two cannot drift apart. Constants only.
#pragma once

#include <QSize>

namespace art {

// Strip size in logical pixels; the strips are drawn with their top-left corner at the strip
// origin (100, 3) of the display, left of the state glyph and above the position bar.
inline constexpr QSize kStripSize(214, 82);

struct StripButton {
    int centre_x;
    int centre_y;
    int hit_radius;
    // The columns [slice_left, slice_right) the main window's button table gives the button.
    int slice_left;
    int slice_right;
};

// Jump back, play or pause, stop, jump forward: the hit circles the main window gives the
// display (button top 3, slices 0-52, 52-124, 124-168, 168-end).
inline constexpr StripButton kStripButtons[] = {
    {25, 41, 19, 0, 52},
    {85, 40, 30, 52, 124},
    {146, 41, 19, 124, 168},
    {190, 41, 19, 168, kStripSize.width()},
};

} // namespace art
