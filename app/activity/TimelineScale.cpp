/*
 * Converts between seconds, dot columns and x positions, taking the bar's measures from
 * TPlayerDisplay so that both agree. The constructor raises negative durations and column counts
 * to 0, and the divisions are guarded against that 0.
 */
#include "TimelineScale.h"

#include "TPlayerDisplay.h"

#include <algorithm>

TimelineScale::TimelineScale(int width, int duration_s)
    : Width(width), Duration_s(std::max(0, duration_s)),
      ColumnCount(std::max(0, TPlayerDisplay::BarColumns(width))) {}

int TimelineScale::Left() const {
    return TPlayerDisplay::kBarLeft;
}

int TimelineScale::Right() const {
    return ColumnX(ColumnCount);
}

int TimelineScale::ColumnX(int column) const {
    return TPlayerDisplay::kBarLeft + TPlayerDisplay::kBarPitch * column;
}

std::optional<int> TimelineScale::ColumnOf(double time_s) const {
    // Written as a negation so that NaN, which fails both comparisons, is turned away too.
    if (ColumnCount <= 0 || Duration_s <= 0 || !(time_s >= 0.0 && time_s <= Duration_s))
        return std::nullopt;
    // As the strip places its mark ticks.
    return std::min(ColumnCount - 1, static_cast<int>(ColumnCount * time_s / Duration_s));
}

std::optional<double> TimelineScale::XOf(double time_s) const {
    if (ColumnCount <= 0 || Duration_s <= 0)
        return std::nullopt;
    // Unlike ColumnOf, a time beyond either end is moved to that end: 70 s of 60 s gives Right().
    const double share = std::clamp(time_s / Duration_s, 0.0, 1.0);
    return Left() + share * (Right() - Left());
}

std::optional<int> TimelineScale::SecondsAt(int x) const {
    return TPlayerDisplay::BarSeconds(Width, x, Duration_s);
}

double TimelineScale::ColumnStart(int column) const {
    return ColumnCount > 0 ? static_cast<double>(Duration_s) * column / ColumnCount : 0.0;
}
