// Read-only access to one zip archive through libzip: the directory in stored order, and one
// entry at a time streamed out through a fixed-size buffer, checked against its declared size and
// CRC. Not thread-safe: one thread at a time per archive.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct zip;

class ZipArchive {
public:
    struct Entry {
        std::string name;                   // stored name, UTF-8 (CP437 names are converted)
        std::uint64_t size_bytes = 0;       // declared uncompressed size
        std::uint64_t compressed_bytes = 0; // declared size of the stored data
        std::int32_t method = 0;            // compression method number as stored
        bool method_supported = false;
        bool encrypted = false;
        bool symlink = false;
    };

    // Receives the entry's data in order; returns false to stop reading.
    using Sink = std::function<bool(const char* data, std::size_t size)>;

    ZipArchive();
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // Opens the archive and reads its directory; on failure returns libzip's reason. The UTF-8
    // flag of the 16-bit general-purpose flags at each of false_utf8_flags (file offsets) is read
    // as clear, so that names which only claim to be UTF-8 do not make the whole archive
    // unreadable.
    std::string Open(const std::string& path,
                     const std::vector<std::uint64_t>& false_utf8_flags = {});
    std::uint64_t EntryCount() const;
    // Fills `entry` for index; on failure returns the reason.
    std::string ReadEntry(std::uint64_t index, Entry& entry) const;
    // Streams the data of entry index into sink. Returns an empty string when the whole entry
    // arrived intact, "stopped" when the sink asked to stop, otherwise what went wrong. Never
    // delivers more than the declared size.
    std::string Extract(std::uint64_t index, const Sink& sink) const;

    static constexpr const char* kStopped = "stopped";

private:
    struct Closer {
        void operator()(zip* archive) const;
    };
    std::unique_ptr<zip, Closer> archive_;
};
