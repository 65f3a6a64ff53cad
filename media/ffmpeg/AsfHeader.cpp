/*
 * Searches the raw bytes of an ASF header for encryption GUIDs, without walking the objects inside
 * it. The first 24 bytes decide whether the file is ASF at all and how long its header claims to
 * be; the rest is then read in one go and scanned. A file that cannot be read or is not ASF counts
 * as not protected.
 */
#include "AsfHeader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <vector>

namespace {

using Guid = std::array<std::uint8_t, 16>;

// ASF GUIDs as stored on disk (the first three fields little-endian).
constexpr Guid kHeaderObject = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr Guid kContentEncryption = {0xFB, 0xB3, 0x11, 0x22, 0x23, 0xBD, 0xD2, 0x11,
                                     0xB4, 0xB7, 0x00, 0xA0, 0xC9, 0x55, 0xFC, 0x6E};
constexpr Guid kExtendedContentEncryption = {0x14, 0xE6, 0x8A, 0x29, 0x22, 0x26, 0x17, 0x4C,
                                             0xB9, 0x35, 0xDA, 0xE0, 0x7E, 0xE9, 0x28, 0x9C};
constexpr Guid kAdvancedContentEncryption = {0x33, 0x85, 0x05, 0x43, 0x81, 0x69, 0xE6, 0x49,
                                             0x9B, 0x74, 0xAD, 0x12, 0xCB, 0x86, 0xD5, 0x8C};

// The header object is read whole, up to this size; real headers are a few kilobytes.
constexpr std::uint64_t kMaxHeaderBytes = 4 * 1024 * 1024;

bool contains(const std::vector<std::uint8_t>& bytes, const Guid& guid) {
    return std::search(bytes.begin(), bytes.end(), guid.begin(), guid.end()) != bytes.end();
}

} // namespace

bool AsfHeader::isDrmProtected(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::vector<std::uint8_t> start(24);
    if (!file.read(reinterpret_cast<char*>(start.data()), 24))
        return false;
    if (!std::equal(kHeaderObject.begin(), kHeaderObject.end(), start.begin()))
        return false;
    std::uint64_t size = 0;
    // The size is a little-endian 64-bit number behind the 16-byte GUID, so its highest byte,
    // start[23], goes in first: start[17] = 0x10 with the others zero gives 4096.
    for (int i = 7; i >= 0; --i)
        size = size << 8 | start[16 + i];
    // The size includes the 24 bytes already read; a smaller claim would make size - 24 wrap round
    // to a huge allocation.
    size = std::clamp<std::uint64_t>(size, 24, kMaxHeaderBytes);
    std::vector<std::uint8_t> header(size - 24);
    file.read(reinterpret_cast<char*>(header.data()), static_cast<std::streamsize>(header.size()));
    // A file shorter than its header claims yields fewer bytes; only those are searched.
    header.resize(static_cast<std::size_t>(std::max<std::streamsize>(0, file.gcount())));
    return contains(header, kContentEncryption) || contains(header, kExtendedContentEncryption) ||
           contains(header, kAdvancedContentEncryption);
}
