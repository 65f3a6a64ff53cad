/*
 * Cuts seconds to an int, range-checked before the cast.
 */
#include "WholeSeconds.h"

#include <cmath>
#include <limits>

int WholeSeconds(double seconds) {
    const double whole = std::trunc(seconds);
    // Written negated so that NaN, too, gives 0.
    if (!(std::abs(whole) <= std::numeric_limits<int>::max()))
        return 0;
    return static_cast<int>(whole);
}
