/*
 * Formats plain numbers as short on-screen texts.
 */
#include "StateTexts.h"

#include <cmath>

namespace statetext {

QString Speed(double rate) {
    return QString("Speed %1\u00d7").arg(QString::number(rate));
}

QString Zoom(double zoom) {
    // Two significant digits: 1.53 reads 1.5, and 12.4 reads 12.
    return QString("Zoom %1\u00d7").arg(zoom, 0, 'g', 2);
}

QString Volume(double volume) {
    return QString("Volume %1 %").arg(std::lround(volume * 100.0));
}

} // namespace statetext
