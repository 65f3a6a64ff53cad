// How a state of the viewer is worded on screen, one wording wherever it is shown (the message that
// a key changed it, the badge that keeps it in view). Thread-safe: pure functions.
#pragma once

#include <QString>

namespace statetext {

// "Speed 2×", "Speed 0.125×".
QString Speed(double rate);
// "Zoom 1.5×".
QString Zoom(double zoom);
// "Volume 80 %", in whole per cent.
QString Volume(double volume);

} // namespace statetext
