// Reads what the engine needs to know about an ASF file's header that FFmpeg does not report.
// Thread-safe: it keeps no state.
#pragma once

#include <string>

class AsfHeader {
public:
    // Why such a file is not played, as the player and the measuring both say it.
    static constexpr const char* kProtectedReason = "the file is DRM protected";

    // True when the header holds a content encryption object: such a file cannot be decoded
    // without its licence key.
    static bool isDrmProtected(const std::string& path);
};
