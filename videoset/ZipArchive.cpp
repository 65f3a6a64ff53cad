#include "ZipArchive.h"

#include "ZipLayout.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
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

// The archive file as libzip reads it, with the UTF-8 flag cleared in the flag words given.
class MaskedFile {
public:
    MaskedFile() { zip_error_init(&error_); }
    ~MaskedFile() {
        if (fd_ >= 0)
            ::close(fd_);
        zip_error_fini(&error_);
    }

    std::string Open(const std::string& path, const std::vector<std::uint64_t>& flag_offsets) {
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat info {};
        if (fd_ < 0 || ::fstat(fd_, &info) != 0)
            return std::strerror(errno);
        size_ = static_cast<std::uint64_t>(info.st_size);
        // The flag sits in the high byte of the little-endian word.
        for (const std::uint64_t offset : flag_offsets)
            high_bytes_.push_back(offset + 1);
        return {};
    }

    static zip_int64_t Callback(void* user, void* data, zip_uint64_t length,
                                zip_source_cmd_t command) {
        auto* self = static_cast<MaskedFile*>(user);
        switch (command) {
        case ZIP_SOURCE_OPEN:
            self->position_ = 0;
            return 0;
        case ZIP_SOURCE_READ:
            return self->Read(static_cast<unsigned char*>(data), length);
        case ZIP_SOURCE_CLOSE:
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* stat = static_cast<zip_stat_t*>(data);
            zip_stat_init(stat);
            stat->size = self->size_;
            stat->valid |= ZIP_STAT_SIZE;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&self->error_, data, length);
        case ZIP_SOURCE_FREE: {
            const std::unique_ptr<MaskedFile> owned(self); // the source's from its creation on
            return 0;
        }
        case ZIP_SOURCE_SEEK: {
            const zip_int64_t position = zip_source_seek_compute_offset(
                self->position_, self->size_, data, length, &self->error_);
            if (position < 0)
                return -1;
            self->position_ = static_cast<std::uint64_t>(position);
            return 0;
        }
        case ZIP_SOURCE_TELL:
            return static_cast<zip_int64_t>(self->position_);
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(
                ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                ZIP_SOURCE_SUPPORTS, -1);
        default:
            zip_error_set(&self->error_, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }

private:
    zip_int64_t Read(unsigned char* data, zip_uint64_t length) {
        const std::uint64_t wanted =
            std::min<std::uint64_t>(length, size_ - std::min(size_, position_));
        ssize_t got = 0;
        do
            got = ::pread(fd_, data, wanted, static_cast<off_t>(position_));
        while (got < 0 && errno == EINTR);
        if (got < 0) {
            zip_error_set(&error_, ZIP_ER_READ, errno);
            return -1;
        }
        const std::uint64_t end = position_ + static_cast<std::uint64_t>(got);
        for (const std::uint64_t at : high_bytes_)
            if (at >= position_ && at < end)
                data[at - position_] &= static_cast<unsigned char>(~(ZipLayout::kUtf8Flag >> 8));
        position_ = end;
        return got;
    }

    int fd_ = -1;
    std::uint64_t size_ = 0;
    std::uint64_t position_ = 0;
    std::vector<std::uint64_t> high_bytes_;
    zip_error_t error_;
};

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
    auto file = std::make_unique<MaskedFile>();
    if (std::string error = file->Open(path, false_utf8_flags); !error.empty())
        return error;
    zip_error_t error;
    zip_error_init(&error);
    // From here on the source owns the file, and the archive owns the source.
    zip_source_t* source = zip_source_function_create(&MaskedFile::Callback, file.get(), &error);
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
