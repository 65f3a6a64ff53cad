// Gives every extracted channel a file name of its own inside the viewer's folder: the bare name
// of its entry or, when that is taken, the name with " (2)", " (3)", ... before its extension,
// shortened at a UTF-8 character boundary to fit the file system. Near-linear overall: names are
// looked up by hash, and each family of numbered names remembers its next number.
// Not thread-safe.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

class ChannelNames {
public:
    // Longest file name, in bytes, that common file systems accept.
    static constexpr std::size_t kMaxNameBytes = 255;

    // A name that no call has returned since the last Reset, at most kMaxNameBytes long when
    // bare_name is; takes it.
    std::string Take(const std::string& bare_name);
    // Forgets every name taken.
    void Reset();

    // Cuts text to at most max_bytes without splitting a UTF-8 character.
    static void TrimUtf8(std::string& text, std::size_t max_bytes);

private:
    std::unordered_set<std::string> taken_;
    // Next number to try, by the longest stem that every numbered name of a family starts with.
    std::unordered_map<std::string, std::uint64_t> next_number_;
};
