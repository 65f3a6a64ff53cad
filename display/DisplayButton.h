// One entry of the transport strip's button table: hit circle, strip slice and look. Plain data.
#pragma once

#include <QPoint>
#include <array>

struct DisplayButton {
    QPoint Center;   // centre of the hit circle, relative to the strip origin
    int Radius = 0;  // hit circle radius in pixels
    int Margin = 0;  // the button's strip slice begins this many pixels left of its circle
    int State = 0;   // 0 normal, 1 hover, 2 pressed with the pointer inside, 3 pressed outside
    int AltCode = 0; // code reported under the alternate numbering
    int Code = 0;    // code the button events carry
};

inline constexpr int kDisplayButtonEntries = 5;

// The table belongs to the whole unit: every display paints and hit-tests the same entries.
// UI thread only.
extern std::array<DisplayButton, kDisplayButtonEntries> DisplayButtons;
