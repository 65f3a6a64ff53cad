// The transport strip's button table: where its buttons sit (hit circles, in strip coordinates),
// where their slices of the strip begin and the codes they report. The main window gives it to the
// display, the artwork generator draws on it and the tests of both check against it, so none of
// them can drift apart. Constants only.
#pragma once

#include <QSize>
#include <cstddef>
#include <span>

namespace art {

// Strip size in logical pixels; the strips are drawn with their top-left corner at the strip
// origin (100, kStripTop) of the display, left of the state glyph and above the position bar.
inline constexpr QSize kStripSize(214, 82);
inline constexpr int kStripTop = 3;

struct StripButton {
    int centre_x;
    int centre_y;
    int hit_radius;
    int margin; // the button's slice of the strip begins this many pixels left of its circle
    int alt_code;
    int code; // what the button's events carry
};

// What the buttons' events carry.
inline constexpr int kJumpBackCode = 0;
inline constexpr int kPlayPauseCode = 1;
inline constexpr int kStopCode = 2;
inline constexpr int kJumpForwardCode = 3;

// The table, in its order; the display uses the first four entries and merely stores the fifth.
inline constexpr StripButton kStripButtons[] = {
    {25, 41, 19, 3, 0, kJumpBackCode}, {85, 40, 30, 3, 1, kPlayPauseCode},
    {146, 41, 19, 3, 2, kStopCode},    {190, 41, 19, 3, 4, kJumpForwardCode},
    {234, 41, 19, 3, 3, -1}, // never reacts; code -1 does nothing
};

// The buttons the strip shows.
inline constexpr std::span<const StripButton> kShownStripButtons =
    std::span(kStripButtons).first(4);

// The columns [SliceLeft(i), SliceRight(i)) of the strip that show button i, as the display cuts
// them: from the first button's slice at 0 to the last one's at the strip's end.
constexpr int SliceLeft(std::size_t i) {
    const StripButton& b = kShownStripButtons[i];
    return i == 0 ? 0 : b.centre_x - b.hit_radius - b.margin;
}
constexpr int SliceRight(std::size_t i) {
    return i + 1 < kShownStripButtons.size() ? SliceLeft(i + 1) : kStripSize.width();
}

} // namespace art
