// Writes zip archives for tests with libzip: any names, stored or deflated entries, folders,
// symbolic links, encrypted entries and CP437 names; and by hand, archives no tool would write.
// Thread-safe: calls share no state.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zipfixture {

enum class Kind { File, Folder, Symlink };

struct Entry {
    std::string name; // stored as given (UTF-8, or CP437 bytes when cp437 is set)
    std::string data;
    Kind kind = Kind::File;
    bool store = false; // stored instead of deflated
    bool encrypt = false;
    bool cp437 = false;
};

// Writes the archive; returns an empty string on success, otherwise what went wrong.
std::string writeZip(const std::string& path, const std::vector<Entry>& entries);

// Little-endian fields of zip records.
std::string Le16(unsigned v);
std::string Le32(std::uint32_t v);
std::string Le64(std::uint64_t v);

// Writes an archive of one stored entry of size_bytes zero bytes, in zip64 form, as a sparse file:
// it declares far more than any disk holds without taking room. Returns what went wrong, or an
// empty string.
std::string writeHugeStoredZip(const std::string& path, const std::string& name,
                               std::uint64_t size_bytes);

} // namespace zipfixture
