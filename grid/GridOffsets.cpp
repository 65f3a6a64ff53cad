/*
 * Converts between the grid's clock and each channel's own time, and picks channels by the grid
 * time they cover. The lookups rest on start and end, which shift every offset by Origin_s, so
 * setOffsets must keep that in step with the offsets.
 */
#include "GridOffsets.h"

#include <algorithm>

// Durations_s is declared before Offsets_s, so it is already filled when its size is read here.
GridOffsets::GridOffsets(std::vector<double> durations_s)
    : Durations_s(std::move(durations_s)), Offsets_s(Durations_s.size(), 0.0) {}

void GridOffsets::setOffsets(std::vector<double> offsets_s) {
    offsets_s.resize(count(), 0.0);
    Offsets_s = std::move(offsets_s);
    // Starting from 0 keeps positive offsets as delays: offsets -2 and 3 give origin -2 and starts
    // 0 and 5, while 2 and 3 stay as they are.
    Origin_s = 0.0;
    for (const double offset_s : Offsets_s)
        Origin_s = std::min(Origin_s, offset_s);
}

double GridOffsets::start(std::size_t i) const {
    return offset(i) - Origin_s;
}

double GridOffsets::placeAt(std::size_t i, double g) const {
    return std::max(0.0, channelTime(i, g));
}

std::optional<std::size_t> GridOffsets::firstCovering(double g) const {
    for (std::size_t i = 0; i < count(); ++i)
        if (covers(i, g))
            return i;
    return std::nullopt;
}

std::optional<std::size_t> GridOffsets::firstToStart(double g) const {
    std::optional<std::size_t> first;
    for (std::size_t i = 0; i < count(); ++i)
        if (end(i) >= g && (!first || start(i) < start(*first)))
            first = i;
    return first;
}

std::optional<std::size_t> GridOffsets::mainCellAt(double g, std::size_t main,
                                                   bool stepping) const {
    if (stepping && main < count() && covers(main, g))
        return std::nullopt;
    const std::optional<std::size_t> first = firstCovering(g);
    return first || stepping ? first : firstToStart(g);
}

double GridOffsets::duration() const {
    double longest_s = 0.0;
    for (std::size_t i = 0; i < count(); ++i)
        longest_s = std::max(longest_s, end(i));
    return longest_s;
}
