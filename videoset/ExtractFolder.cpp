#include "ExtractFolder.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

std::string SystemError(int code) {
    return std::strerror(code);
}

// Numbers part files within the process, so two loads never race for the same name.
std::atomic<unsigned> part_counter{0};

} // namespace

ExtractFolder::PartFile::PartFile(int folder_fd, int fd, std::string name)
    : folder_fd_(folder_fd), fd_(fd), name_(std::move(name)) {}

ExtractFolder::PartFile::PartFile(PartFile&& other) noexcept
    : folder_fd_(other.folder_fd_), fd_(other.fd_), name_(std::move(other.name_)) {
    other.fd_ = -1;
    other.name_.clear();
}

ExtractFolder::PartFile::~PartFile() {
    Discard();
}

void ExtractFolder::PartFile::Discard() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!name_.empty())
        ::unlinkat(folder_fd_, name_.c_str(), 0);
    name_.clear();
}

std::string ExtractFolder::PartFile::Write(const char* data, std::size_t size) {
    if (fd_ < 0)
        return "no file";
    while (size > 0) {
        const ssize_t written = ::write(fd_, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return SystemError(errno);
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return {};
}

std::string ExtractFolder::PartFile::Commit(const std::string& name) {
    if (fd_ < 0)
        return "no file";
    // A full disk may only show when the data is flushed at close.
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0) {
        const std::string error = SystemError(errno);
        Discard();
        return error;
    }
    if (::renameat(folder_fd_, name_.c_str(), folder_fd_, name.c_str()) != 0) {
        const std::string error = SystemError(errno);
        Discard();
        return error;
    }
    name_.clear();
    return {};
}

ExtractFolder::~ExtractFolder() {
    if (fd_ >= 0)
        ::close(fd_);
}

std::string ExtractFolder::Open(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return SystemError(errno);
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = fd;
    return {};
}

std::uint64_t ExtractFolder::FreeBytes() const {
    struct statvfs info {};
    if (fd_ < 0 || ::fstatvfs(fd_, &info) != 0)
        return 0;
    return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

ExtractFolder::PartFile ExtractFolder::CreatePart(std::string& error) {
    error.clear();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name =
            ".part-" + std::to_string(::getpid()) + "-" + std::to_string(part_counter.fetch_add(1));
        const int fd =
            ::openat(fd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0)
            return PartFile(fd_, fd, name);
        if (errno != EEXIST) {
            error = SystemError(errno);
            return {};
        }
    }
    error = "no free name for a part file";
    return {};
}
