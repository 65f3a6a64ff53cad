/*
 * An ordered map from time stamp to byte position; adding a stamp again replaces its position, so
 * rereading a stretch adds no duplicates.
 */
#include "KeyFrameIndex.h"

#include <iterator>

void KeyFrameIndex::add(std::int64_t ts, std::int64_t pos) {
    if (pos >= 0)
        positions_.insert_or_assign(ts, pos);
}

std::optional<std::int64_t> KeyFrameIndex::positionAtOrBefore(std::int64_t ts) const {
    auto it = positions_.upper_bound(ts);
    if (it == positions_.begin())
        return std::nullopt;
    return std::prev(it)->second;
}
