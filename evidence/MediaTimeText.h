// Writes a media time the way people read it and the way file names sort it, so that a cell's
// label and the pictures saved of it give the same time. Thread-safe: pure functions.
#pragma once

#include <QString>

class MediaTimeText {
public:
    // "1:02:03.040" (hours unpadded), or "1:02:03" without the milliseconds; rounded to the
    // millisecond, then cut to what is shown; a negative or not-a-number time reads as 0.
    static QString Clock(double seconds, bool with_ms = true);
    // "01h02m03s040": the same time in a file name's terms, hours at least two digits.
    static QString FileTag(double seconds);

private:
    static long long RoundedMs(double seconds);
};
