// Reads a zip archive's central directory on its own to find where each entry's data lies, and
// refuses an archive whose entries share bytes or lie beyond the directory: such an archive can
// make a small file inflate to many times its size. Thread-safe: keeps no state.
#pragma once

#include <cstdint>
#include <string>

class ZipLayout {
public:
    // Checks the archive at path, which a zip reader found to hold entry_count entries; returns
    // an empty string when every entry's data lies apart from every other's, otherwise why not.
    static std::string Check(const std::string& path, std::uint64_t entry_count);
};
