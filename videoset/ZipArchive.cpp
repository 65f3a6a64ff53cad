#include "ZipArchive.h"

#include "MaskedZipFile.h"

#include <algorithm>
#include <sys/stat.h>
#include <vector>
#include <zip.h>

namespace {

// Large enough to keep system calls few, small enough that memory does not grow with entries.
constexpr std::size_t kBufferBytes = 256 * 1024;

struct FileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using FilePtr = std::unique_ptr<zip_file_t, FileCloser>;

std::string ErrorText(zip_error_t* error) {
    return zip_error_strerror(error);
}

std::string CodeText(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

} // namespace

void ZipArchive::Closer::operator()(zip* archive) const {
    // Read-only: discard, so nothing is ever written back to the archive.
    zip_discard(archive);
}

ZipArchive::ZipArchive() = default;
ZipArchive::~ZipArchive() = default;

std::string ZipArchive::Open(const std::string& path,
                             const std::vector<std::uint64_t>& false_utf8_flags) {
    constexpr int kFlags = ZIP_RDONLY | ZIP_CHECKCONS;
    if (false_utf8_flags.empty()) {
        int code = 0;
        zip_t* archive = zip_open(path.c_str(), kFlags, &code);
        if (!archive)
            return CodeText(code);
        archive_.reset(archive);
        return {};
    }
    auto file = std::make_unique<MaskedZipFile>();
    if (std::string error = file->Open(path, false_utf8_flags); !error.empty())
        return error;
    zip_error_t error;
    zip_error_init(&error);
    // From here on the source owns the file, and the archive owns the source.
    zip_source_t* source = zip_source_function_create(&MaskedZipFile::Callback, file.get(), &error);
    if (!source) {
        std::string text = ErrorText(&error);
        zip_error_fini(&error);
        return text;
    }
    file.release();
    zip_t* archive = zip_open_from_source(source, kFlags, &error);
    if (!archive) {
        zip_source_free(source);
        std::string text = ErrorText(&error);
        zip_error_fini(&error);
        return text;
    }
    zip_error_fini(&error);
    archive_.reset(archive);
    return {};
}

std::uint64_t ZipArchive::EntryCount() const {
    const zip_int64_t count = archive_ ? zip_get_num_entries(archive_.get(), 0) : 0;
    return count > 0 ? static_cast<std::uint64_t>(count) : 0;
}

std::string ZipArchive::ReadEntry(std::uint64_t index, Entry& entry) const {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive_.get(), index, 0, &stat) != 0)
        return ErrorText(zip_get_error(archive_.get()));
    const zip_uint64_t needed =
        ZIP_STAT_NAME | ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD;
    if ((stat.valid & needed) != needed)
        return "incomplete directory entry";
    entry = Entry{};
    entry.name = stat.name;
    entry.size_bytes = stat.size;
    entry.compressed_bytes = stat.comp_size;
    entry.method = stat.comp_method;
    entry.method_supported = zip_compression_method_supported(stat.comp_method, 0) != 0;
    entry.encrypted =
        (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE;

    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive_.get(), index, 0, &system, &attributes) == 0 &&
        system == ZIP_OPSYS_UNIX)
        entry.symlink = S_ISLNK(attributes >> 16);
    return {};
}

std::string ZipArchive::Extract(std::uint64_t index, const Sink& sink) const {
    Entry entry;
    if (std::string error = ReadEntry(index, entry); !error.empty())
        return error;
    FilePtr file(zip_fopen_index(archive_.get(), index, 0));
    if (!file)
        return ErrorText(zip_get_error(archive_.get()));

    // Small entries get a small buffer: filling a large one for each of many tiny entries would
    // cost more than extracting them. One byte more than declared shows an entry that holds more.
    std::vector<char> buffer(
        static_cast<std::size_t>(std::min<std::uint64_t>(kBufferBytes, entry.size_bytes + 1)));
    std::uint64_t done = 0;
    for (;;) {
        const zip_int64_t got = zip_fread(file.get(), buffer.data(), buffer.size());
        if (got < 0)
            return ErrorText(zip_file_get_error(file.get()));
        // libzip checks the size and CRC when it reaches the end, so only a read of zero bytes
        // proves the entry intact.
        if (got == 0)
            break;
        if (static_cast<std::uint64_t>(got) > entry.size_bytes - done)
            return "entry holds more data than its declared size";
        done += static_cast<std::uint64_t>(got);
        if (!sink(buffer.data(), static_cast<std::size_t>(got)))
            return kStopped;
    }
    if (done != entry.size_bytes)
        return "entry holds less data than its declared size";
    return {};
}
