// Summaries of a benchmark's samples. Thread-safe: pure functions.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace benchsupport {

// The value at share p (0 to 1) of the sorted samples, nearest rank; 0 with no samples.
inline double percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

inline double median(std::vector<double> values) {
    return percentile(std::move(values), 0.5);
}

} // namespace benchsupport
