/*
 * Both formats round once to whole milliseconds and then split that integer, so they agree on the
 * same time and no field can show 60.
 */
#include "MediaTimeText.h"

#include <algorithm>
#include <cmath>
#include <limits>

long long MediaTimeText::RoundedMs(double seconds) {
    // Far beyond any recording; keeps llround inside its range.
    constexpr double kMax_ms = static_cast<double>(std::numeric_limits<long long>::max() / 2);
    const double ms = seconds * 1000.0;
    // Written as a negation because comparisons with not-a-number are false, so it too gives 0.
    if (!(ms > 0.0))
        return 0;
    return std::llround(std::min(ms, kMax_ms));
}

QString MediaTimeText::Clock(double seconds, bool with_ms) {
    // Rounding first carries upwards: 59.9996 s becomes 60000 ms and reads 0:01:00.000.
    const long long total_ms = RoundedMs(seconds);
    const long long whole_s = total_ms / 1000;
    QString text = QString("%1:%2:%3")
                       .arg(whole_s / 3600)
                       .arg(whole_s / 60 % 60, 2, 10, QChar('0'))
                       .arg(whole_s % 60, 2, 10, QChar('0'));
    if (with_ms)
        text += QString(".%1").arg(total_ms % 1000, 3, 10, QChar('0'));
    return text;
}

QString MediaTimeText::FileTag(double seconds) {
    const long long total_ms = RoundedMs(seconds);
    const long long whole_s = total_ms / 1000;
    return QString("%1h%2m%3s%4")
        .arg(whole_s / 3600, 2, 10, QChar('0'))
        .arg(whole_s / 60 % 60, 2, 10, QChar('0'))
        .arg(whole_s % 60, 2, 10, QChar('0'))
        .arg(total_ms % 1000, 3, 10, QChar('0'));
}
