/*
 * Checks the structure of a zip file straight from its bytes, decompressing nothing. The end
 * record leads to the central directory, whose records are matched with their local headers to
 * give one byte range per entry, and the sorted ranges are then searched for overlaps. A step runs
 * only while the report's error is empty, because it builds on what the step before it found. A
 * fault confined to one entry goes into refused under its zero-based index, while a fault in the
 * structure itself ends the check with an error. The flag offsets gathered on the way have the
 * form that ZipArchive::Open accepts.
 */
#include "ZipLayout.h"

#include "LogSafeText.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kEnd64Signature = 0x06064b50;
constexpr std::uint32_t kLocator64Signature = 0x07064b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kLocalSignature = 0x04034b50;
// Sizes of the fixed parts only; names, extra fields and comments follow them and are added where
// needed.
constexpr std::size_t kEndBytes = 22;
constexpr std::size_t kLocator64Bytes = 20;
constexpr std::size_t kEnd64Bytes = 56;
constexpr std::size_t kCentralBytes = 46;
constexpr std::size_t kLocalBytes = 30;
constexpr std::size_t kMaxCommentBytes = 0xFFFF;
// The directory is read whole; this is far beyond what even 100,000 entries take.
constexpr std::uint64_t kMaxDirectoryBytes = 256ull * 1024 * 1024;

// Reads a little-endian number of up to 8 bytes, highest byte first: 50 4b 05 06 gives 0x06054b50.
// The caller must have checked that the bytes are there.
std::uint64_t Le(const unsigned char* at, int bytes) {
    std::uint64_t value = 0;
    for (int i = bytes; i-- > 0;)
        value = value << 8 | at[i];
    return value;
}

// Half-open range of file offsets. The index keeps the entry's directory position, which sorting
// by begin would otherwise lose.
struct Span {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
    std::uint64_t index = 0;
};

bool IsUtf8(const std::string& text) {
    char32_t ignored = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = DecodeUtf8(text, at, ignored);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

// Messages count entries from 1, whereas the keys in refused count from 0.
std::string EntryName(std::uint64_t index) {
    return "entry " + std::to_string(index + 1);
}

// Borrows the descriptor; Check opens and closes it.
class Reader {
public:
    explicit Reader(int fd) : fd_(fd) {}
    // Succeeds only when all size bytes arrive: short reads are continued, interrupted ones
    // repeated, and the end of the file counts as failure.
    bool Read(std::uint64_t offset, std::size_t size, std::vector<unsigned char>& bytes) const {
        bytes.resize(size);
        std::size_t done = 0;
        while (done < size) {
            const ssize_t got =
                ::pread(fd_, bytes.data() + done, size - done, static_cast<off_t>(offset + done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return false;
            done += static_cast<std::size_t>(got);
        }
        return true;
    }

private:
    int fd_;
};

struct Directory {
    std::uint64_t count = 0;
    std::uint64_t size = 0;
    std::uint64_t offset = 0;
};

// Finds the directory from the last end record whose fields make sense, as zip readers do.
std::string FindDirectory(const Reader& reader, std::uint64_t file_size, Directory& directory) {
    if (file_size < kEndBytes)
        return "too short for a zip archive";
    // A trailing comment can take up to 65535 bytes, so the end record starts within the last
    // 65557 bytes.
    const std::uint64_t tail_size =
        std::min<std::uint64_t>(file_size, kEndBytes + kMaxCommentBytes);
    const std::uint64_t tail_start = file_size - tail_size;
    std::vector<unsigned char> tail;
    if (!reader.Read(tail_start, static_cast<std::size_t>(tail_size), tail))
        return "cannot read the end of the archive";
    // Runs from the last place where a whole end record fits down to 0. A signature that merely
    // occurs inside the comment is passed over when its fields fail the tests below.
    for (std::size_t at = tail.size() - kEndBytes + 1; at-- > 0;) {
        const unsigned char* end = tail.data() + at;
        if (Le(end, 4) != kEndSignature)
            continue;
        const std::uint64_t end_offset = tail_start + at;
        Directory found{Le(end + 10, 2), Le(end + 12, 4), Le(end + 16, 4)};
        // A full field means that the real value is in the zip64 end record, found through the
        // locator that lies directly before this end record.
        if (found.count == 0xFFFF || found.size == 0xFFFFFFFF || found.offset == 0xFFFFFFFF) {
            std::vector<unsigned char> record;
            if (end_offset < kLocator64Bytes ||
                !reader.Read(end_offset - kLocator64Bytes, kLocator64Bytes, record) ||
                Le(record.data(), 4) != kLocator64Signature)
                continue;
            const std::uint64_t end64_offset = Le(record.data() + 8, 8);
            // The order matters: the first test keeps the unsigned subtraction in the second from
            // wrapping.
            if (end64_offset > end_offset || end_offset - end64_offset < kEnd64Bytes ||
                !reader.Read(end64_offset, kEnd64Bytes, record) ||
                Le(record.data(), 4) != kEnd64Signature)
                continue;
            found = {Le(record.data() + 32, 8), Le(record.data() + 40, 8),
                     Le(record.data() + 48, 8)};
        }
        // The directory must end at or before the end record. Subtracting instead of adding offset
        // and size avoids overflow with 64-bit values.
        if (found.offset > end_offset || found.size > end_offset - found.offset)
            continue;
        directory = found;
        return {};
    }
    return "no end of central directory";
}

// Where the data of each directory record lies, from its local header to its last data byte;
// records whose names are falsely flagged UTF-8 go into report.
std::string ReadSpans(const Reader& reader, const Directory& directory, std::vector<Span>& spans,
                      ZipLayout::Report& report) {
    // The size comes from the file, so it is limited before memory is allocated for it.
    if (directory.size > kMaxDirectoryBytes)
        return "central directory too large";
    std::vector<unsigned char> bytes;
    if (!reader.Read(directory.offset, static_cast<std::size_t>(directory.size), bytes))
        return "cannot read the central directory";
    std::size_t at = 0;
    std::vector<unsigned char> local;
    for (std::uint64_t i = 0; i < directory.count; ++i) {
        const std::string where = EntryName(i) + ": ";
        // The position never passes the end of bytes, since a record is stepped over only after
        // its full length was checked; the subtraction cannot wrap.
        if (bytes.size() - at < kCentralBytes || Le(&bytes[at], 4) != kCentralSignature)
            return where + "bad central directory record";
        const unsigned char* record = &bytes[at];
        const std::uint64_t flags_offset = directory.offset + at + 8;
        const bool utf8_flag = (Le(record + 8, 2) & ZipLayout::kUtf8Flag) != 0;
        std::uint64_t compressed = Le(record + 20, 4);
        const std::uint64_t uncompressed = Le(record + 24, 4);
        const std::size_t name_bytes = Le(record + 28, 2);
        const std::size_t extra_bytes = Le(record + 30, 2);
        const std::size_t comment_bytes = Le(record + 32, 2);
        std::uint64_t offset = Le(record + 42, 4);
        const std::size_t record_bytes = kCentralBytes + name_bytes + extra_bytes + comment_bytes;
        if (bytes.size() - at < record_bytes)
            return where + "central directory record cut short";

        // The zip64 extra field holds, in this order, only the values whose 32-bit field is full.
        const std::string name(reinterpret_cast<const char*>(record + kCentralBytes), name_bytes);
        const unsigned char* extra = record + kCentralBytes + name_bytes;
        for (std::size_t e = 0; e + 4 <= extra_bytes;) {
            const std::uint64_t id = Le(extra + e, 2);
            const std::size_t size = Le(extra + e + 2, 2);
            if (size > extra_bytes - e - 4)
                break;
            if (id == 0x0001) {
                const unsigned char* field = extra + e + 4;
                std::size_t left = size;
                // Takes the next 8-byte value; when too few bytes are left, the 32-bit value stays
                // and faces the range checks below.
                const auto take = [&](std::uint64_t& value) {
                    if (left >= 8) {
                        value = Le(field, 8);
                        field += 8;
                        left -= 8;
                    }
                };
                std::uint64_t ignored = 0;
                // Read only to step past it. With uncompressed size and offset full but compressed
                // size not, the offset is the second value, at bytes 8 to 15.
                if (uncompressed == 0xFFFFFFFF)
                    take(ignored);
                if (compressed == 0xFFFFFFFF)
                    take(compressed);
                if (offset == 0xFFFFFFFF)
                    take(offset);
                break;
            }
            e += 4 + size;
        }
        at += record_bytes;

        if (offset > directory.offset || directory.offset - offset < kLocalBytes ||
            !reader.Read(offset, kLocalBytes, local) || Le(local.data(), 4) != kLocalSignature)
            return where + "no local header where the directory points";
        if (utf8_flag && !IsUtf8(name)) {
            report.refused.emplace(i, "file name is not valid UTF-8");
            report.false_utf8_flags.push_back(flags_offset);
            // The local header carries its own copy of the flag, which is listed only if set there
            // too.
            if (Le(local.data() + 6, 2) & ZipLayout::kUtf8Flag)
                report.false_utf8_flags.push_back(offset + 6);
        }
        // Name and extra lengths come from the local header, as its extra field may differ from
        // the directory's. With offset 100, an 8-byte name, no extra field and 50 data bytes, the
        // header ends at 138 and the span at 188.
        const std::uint64_t header_end =
            offset + kLocalBytes + Le(local.data() + 26, 2) + Le(local.data() + 28, 2);
        if (header_end > directory.offset || compressed > directory.offset - header_end)
            return where + "data reaches beyond the central directory";
        spans.push_back({offset, header_end + compressed, i});
    }
    return {};
}

// Refuses each entry whose data runs into the next one's; when an entry's data reaches over a
// whole other entry or into a second one, or two entries start at the same place, the directory
// cannot be trusted and the reason is returned.
std::string CheckOverlaps(std::vector<Span> spans, ZipLayout::Report& report) {
    std::sort(spans.begin(), spans.end(),
              [](const Span& a, const Span& b) { return a.begin < b.begin; });
    const auto overlap = [](const Span& a, const Span& b) {
        return "entries " + std::to_string(std::min(a.index, b.index) + 1) + " and " +
               std::to_string(std::max(a.index, b.index) + 1) + " overlap";
    };
    for (std::size_t i = 0; i + 1 < spans.size(); ++i) {
        const Span& span = spans[i];
        const Span& next = spans[i + 1];
        // Ranges that just touch do not overlap, because end is exclusive.
        if (span.end <= next.begin)
            continue;
        // Spans 0-100, 80-200 and 200-300 only get the first entry refused. If the third began at
        // 90, the first would reach into two entries and the whole check would fail.
        if (span.begin == next.begin || span.end >= next.end ||
            (i + 2 < spans.size() && span.end > spans[i + 2].begin))
            return overlap(span, next);
        report.refused.emplace(span.index, "its data reaches into " + EntryName(next.index));
    }
    return {};
}

} // namespace

ZipLayout::Report ZipLayout::Check(const std::string& path) {
    Report report;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        report.error = std::strerror(errno);
        return report;
    }
    struct stat info {};
    Directory directory;
    std::vector<Span> spans;
    const Reader reader(fd);
    if (::fstat(fd, &info) != 0)
        report.error = std::strerror(errno);
    else
        report.error = FindDirectory(reader, static_cast<std::uint64_t>(info.st_size), directory);
    // The declared count is reported even if a later step fails; it is 0 when no directory was
    // found.
    report.entry_count = directory.count;
    if (report.error.empty())
        report.error = ReadSpans(reader, directory, spans, report);
    ::close(fd);
    if (report.error.empty())
        report.error = CheckOverlaps(std::move(spans), report);
    return report;
}
