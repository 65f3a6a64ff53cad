// Reads a zip archive's central directory on its own to find where each entry's data lies. An
// entry whose data reaches into the next entry's, or whose name claims to be UTF-8 and is not, is
// refused on its own. A directory that points beyond itself, or whose entries share bytes on a
// larger scale (one entry's data spanning several others, entries starting at the same place),
// cannot be trusted at all: such an archive can make a small file inflate to many times its size.
// Thread-safe: keeps no state.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class ZipLayout {
public:
    struct Report {
        // Why the archive as a whole is refused; empty when it is not.
        std::string error;
        // Why single entries are refused, by directory index.
        std::map<std::uint64_t, std::string> refused;
        // File offsets of the general-purpose flags of records whose UTF-8 flag is false: the zip
        // reader must see those names as undeclared to read the rest of the archive.
        std::vector<std::uint64_t> false_utf8_flags;
        // Records in the central directory.
        std::uint64_t entry_count = 0;
    };

    // The general-purpose flag that declares a name UTF-8.
    static constexpr std::uint16_t kUtf8Flag = 0x0800;

    static Report Check(const std::string& path);
};
