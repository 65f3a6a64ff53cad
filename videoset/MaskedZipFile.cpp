/*
 * Feeds a file to libzip through a callback, changing the chosen bytes in the reader's buffer
 * while the file on disk stays as it is. Open must succeed first: it sets the descriptor, the size
 * and the positions to mask. Callback then answers libzip's commands around one shared position,
 * which opening resets, seeking sets and Read advances. Failures of reading and seeking are kept
 * in error_, where libzip fetches them with a command of its own.
 */
#include "MaskedZipFile.h"

#include "ZipLayout.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

MaskedZipFile::MaskedZipFile() {
    zip_error_init(&error_);
}

MaskedZipFile::~MaskedZipFile() {
    if (fd_ >= 0)
        ::close(fd_);
    zip_error_fini(&error_);
}

std::string MaskedZipFile::Open(const std::string& path,
                                const std::vector<std::uint64_t>& flag_offsets) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    // When only fstat fails, the descriptor stays in fd_ and the destructor closes it.
    if (fd_ < 0 || ::fstat(fd_, &info) != 0)
        return std::strerror(errno);
    size_ = static_cast<std::uint64_t>(info.st_size);
    // The flag sits in the high byte of the little-endian word.
    for (const std::uint64_t offset : flag_offsets)
        high_bytes_.push_back(offset + 1);
    return {};
}

zip_int64_t MaskedZipFile::Callback(void* user, void* data, zip_uint64_t length,
                                    zip_source_cmd_t command) {
    auto* self = static_cast<MaskedZipFile*>(user);
    switch (command) {
    // Only rewinds, as the descriptor is open already; closing the source leaves it open too, so
    // libzip can open the source again.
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
        // libzip heeds only the fields whose bit is set in valid.
        stat->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&self->error_, data, length);
    case ZIP_SOURCE_FREE: {
        const std::unique_ptr<MaskedZipFile> owned(self); // the source's from its creation on
        return 0;
    }
    case ZIP_SOURCE_SEEK: {
        const zip_int64_t position = zip_source_seek_compute_offset(self->position_, self->size_,
                                                                    data, length, &self->error_);
        if (position < 0)
            return -1;
        self->position_ = static_cast<std::uint64_t>(position);
        return 0;
    }
    case ZIP_SOURCE_TELL:
        return static_cast<zip_int64_t>(self->position_);
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(
            ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR,
            ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_SUPPORTS, -1);
    default:
        zip_error_set(&self->error_, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

zip_int64_t MaskedZipFile::Read(unsigned char* data, zip_uint64_t length) {
    // The inner minimum keeps the subtraction from wrapping when the position lies beyond the end;
    // wanted is then 0 and the read reports end of file.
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
    // Reads start and end anywhere, so each position is checked against the bytes actually got.
    // With a flag word at offset 6 the byte to mask is 7; a read of 4 bytes from 4 holds it as
    // data[3].
    for (const std::uint64_t at : high_bytes_)
        if (at >= position_ && at < end)
            data[at - position_] &= static_cast<unsigned char>(~(ZipLayout::kUtf8Flag >> 8));
    position_ = end;
    return got;
}
