// Writes zip archives for tests with libzip: any names, stored or deflated entries, folders,
// symbolic links, encrypted entries and CP437 names. Thread-safe: calls share no state.
#pragma once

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

} // namespace zipfixture
