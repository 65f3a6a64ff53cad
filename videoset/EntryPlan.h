// Decides for every entry of an archive, from its directory alone and before the first byte is
// written, whether it is extracted and, when not, why. Entries are extracted under the bare file
// name of their stored name; names that could leave the folder, break a log line or not survive
// a round trip through the viewer's text types are refused, and so are entries that declare far
// more data than their stored bytes can plausibly inflate to. Thread-safe: keeps no state.
#pragma once

#include "ZipArchive.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class EntryPlan {
public:
    struct Step {
        std::uint64_t index = 0;
        ZipArchive::Entry entry;
        std::string bare_name; // the last component of the stored name
        bool video = false;
        std::string skip_reason; // why a video entry is not extracted; empty when it is
    };

    // Recordings are compressed already and barely shrink in a zip; pictures that are flat for
    // long stretches shrink some seventy-fold. Deflate reaches about a thousand.
    static constexpr std::uint64_t kMaxInflateRatio = 200;
    // Small entries may exceed the ratio by this much.
    static constexpr std::uint64_t kInflateSlackBytes = 64 * 1024;

    // One step per entry, in directory order; refused gives, by index, why an entry must not be
    // extracted whatever it holds. total_bytes is what the extracted steps declare.
    static std::vector<Step> Make(const ZipArchive& archive,
                                  const std::map<std::uint64_t, std::string>& refused,
                                  std::uint64_t& total_bytes);

    // The last path component of a stored name, with either separator.
    static std::string BareName(const std::string& stored_name);
    // Why a bare name must not reach the file system; empty when it may.
    static std::string UnsafeNameReason(const std::string& bare_name);
};
