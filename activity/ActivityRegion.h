// A rectangle of a channel's picture to which an activity search is limited, in the picture's
// normalised coordinates (0,0 top left, 1,1 bottom right), and the measure's regions it covers.
// A plain value; thread-safe as any.
#pragma once

#include "MotionMeasure.h"

#include <algorithm>
#include <array>
#include <cmath>

struct ActivityRegion {
    double left = 0.0;
    double top = 0.0;
    double right = 1.0;
    double bottom = 1.0;

    // Which of the measure's regions the rectangle touches; at least the one under its centre, so
    // a rectangle smaller than a region still searches somewhere.
    std::array<bool, MotionMeasure::kRegions> mask() const {
        std::array<bool, MotionMeasure::kRegions> covered{};
        const auto span = [](double from, double to, int count) {
            const double low = std::clamp(std::min(from, to), 0.0, 1.0) * count;
            const double high = std::clamp(std::max(from, to), 0.0, 1.0) * count;
            int first = std::min(count - 1, static_cast<int>(std::floor(low)));
            int last = std::min(count - 1, static_cast<int>(std::ceil(high)) - 1);
            if (last < first)
                last = first;
            return std::array<int, 2>{first, last};
        };
        const auto columns = span(left, right, MotionMeasure::kRegionColumns);
        const auto rows = span(top, bottom, MotionMeasure::kRegionRows);
        for (int y = rows[0]; y <= rows[1]; ++y)
            for (int x = columns[0]; x <= columns[1]; ++x)
                covered[y * MotionMeasure::kRegionColumns + x] = true;
        return covered;
    }
};
