// A cache file written whole or not at all and read back only when it is what it claims: written
// to a temporary file of its own beside it (never through a link), flushed to the disk and then
// renamed into place; read only from a regular file (never through a link, never blocking on a
// FIFO or device), and never more than a limit. Temporary files that writers killed mid-write
// left behind are removed by the next write. Thread-safe: pure functions (writers of one path
// race only to which whole file stays).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CacheFile {
public:
    struct Contents {
        enum class Status { Read, Absent, Refused };
        Status status = Status::Absent;
        std::vector<std::uint8_t> bytes; // when Read
        std::string problem;             // when Refused: why
    };

    // Writes bytes to path, whose folder exists; an error text, empty on success.
    static std::string write(const std::string& path, const std::vector<std::uint8_t>& bytes);
    // The file's bytes; Refused when it is not a regular file or longer than max_bytes.
    static Contents read(const std::string& path, std::size_t max_bytes);
    // Removes the file and what its writers left; an error text, empty also when there was none.
    static std::string remove(const std::string& path);
};
