// The bytes of an activity cache: a versioned header naming the measure it was made with and the
// size of every channel's file, a checksum, and every channel's series. Reading checks all of it,
// so a cache cut short, damaged, of another version or of other files is never taken.
// Thread-safe: pure functions.
#pragma once

#include "ChannelActivity.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class ActivityFormat {
public:
    static constexpr std::uint32_t kVersion = 1;

    static std::vector<std::uint8_t> encode(const std::vector<ChannelActivity>& channels,
                                            const std::vector<std::uint64_t>& file_sizes);
    // The channels, when bytes hold a cache of this version for files of these sizes; otherwise
    // none, and problem says why.
    static std::optional<std::vector<ChannelActivity>>
    decode(const std::vector<std::uint8_t>& bytes, const std::vector<std::uint64_t>& file_sizes,
           std::string& problem);
};
