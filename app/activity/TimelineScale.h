// Where a time lies on the activity timeline and what a point of it goes to: the position bar's
// own scale (its dot columns, 3 pixels apart from x 13), so that the timeline's lanes, ticks and
// position stand over the bar's dots for the same time. A plain value; thread-safe as any.
#pragma once

#include <optional>

class TimelineScale {
public:
    // A timeline `width` pixels wide over a set of duration_s whole seconds (the strip's length).
    TimelineScale(int width, int duration_s);

    int Columns() const { return ColumnCount; }
    int Duration() const { return Duration_s; }
    // The left edge of the first column and the right edge of the last.
    int Left() const;
    int Right() const;
    // The left edge of column `column`.
    int ColumnX(int column) const;
    // The column that holds time_s; none outside 0..duration or without columns.
    std::optional<int> ColumnOf(double time_s) const;
    // The x of time_s, from Left() at 0 to Right() at the duration.
    std::optional<double> XOf(double time_s) const;
    // The whole second a press at x goes to, as on the position bar; none without columns.
    std::optional<int> SecondsAt(int x) const;
    // The time the column covers from, and to.
    double ColumnStart(int column) const;
    double ColumnEnd(int column) const { return ColumnStart(column + 1); }

private:
    int Width;
    int Duration_s;
    int ColumnCount;
};
