/*
 * Looks offsets up without inserting, so reading a channel that has none leaves the state
 * comparing equal.
 */
#include "SetState.h"

std::int64_t SetState::OffsetMs(const QString& channel) const {
    const auto found = offsets_ms.find(channel);
    return found == offsets_ms.end() ? 0 : found->second;
}

void SetState::SetOffsetMs(const QString& channel, std::int64_t offset_ms) {
    if (offset_ms == 0)
        offsets_ms.erase(channel);
    else
        offsets_ms[channel] = offset_ms;
}
