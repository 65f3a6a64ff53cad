// Draws the transport strip images: the button strips in three looks, the play glyph and the
// panel picture. Not thread-safe (QPainter).
#pragma once

#include "ArtStyle.h"
#include "StripLayout.h"

namespace art {

// The four transport buttons side by side, each on its hit circle, in one look.
QImage DrawStrip(Look look, int scale);
// The state glyph for "playing": a right-pointing triangle.
QImage DrawPlayGlyph(int scale);
// The panel picture kept with the strip images (the display does not draw it).
QImage DrawPanel(int scale);

} // namespace art
