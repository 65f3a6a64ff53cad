// Where a channel's key frames lie, as the packets read so far show them: each key frame's time
// stamp and the byte of the file its packet starts at, so a seek can start reading at the last key
// frame before its target where the container's own seek cannot be trusted to (MPEG-TS, whose
// backward seek by time lands after its target and finds nothing past the last key frame). Not
// thread-safe: the read thread only.
#pragma once

#include <cstdint>
#include <map>
#include <optional>

class KeyFrameIndex {
public:
    // A key frame's packet with presentation stamp ts (in its stream's time base) starts at byte
    // pos; a packet without a position is not kept.
    void add(std::int64_t ts, std::int64_t pos);
    // The byte the last known key frame at or before ts starts at; none when none is known.
    std::optional<std::int64_t> positionAtOrBefore(std::int64_t ts) const;
    std::size_t size() const { return positions_.size(); }

private:
    std::map<std::int64_t, std::int64_t> positions_; // by time stamp
};
