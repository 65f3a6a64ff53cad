/*
 * Owns one file descriptor and wraps the system calls on it, noting the errno of the first that
 * fails. Later failures leave that errno alone, and finish succeeds only if none was noted since
 * the file was opened.
 */
#include "OutputFile.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

OutputFile::~OutputFile() {
    close();
}

// The source gives up its descriptor, so that the file is closed once, by the new owner.
OutputFile::OutputFile(OutputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), error_(other.error_) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
        error_ = other.error_;
    }
    return *this;
}

void OutputFile::fail(int error) {
    if (error_ == 0)
        error_ = error;
}

void OutputFile::close() {
    if (fd_ >= 0 && ::close(fd_) != 0)
        fail(errno);
    fd_ = -1;
}

bool OutputFile::write(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    // The system may take fewer bytes than asked, so the rest is offered again; a call interrupted
    // by a signal is simply repeated. A step of 0 sets no errno and is recorded as a full disk,
    // which also keeps the loop from spinning.
    while (size > 0) {
        const ssize_t step = ::write(fd_, bytes, size);
        if (step < 0 && errno == EINTR)
            continue;
        if (step <= 0) {
            fail(step < 0 ? errno : ENOSPC);
            return false;
        }
        bytes += step;
        size -= static_cast<std::size_t>(step);
    }
    return true;
}

std::int64_t OutputFile::seek(std::int64_t offset, int whence) {
    const off_t at = ::lseek(fd_, offset, whence);
    if (at < 0)
        fail(errno);
    return at;
}

std::int64_t OutputFile::size() {
    struct stat info {};
    if (::fstat(fd_, &info) != 0) {
        fail(errno);
        return -1;
    }
    return info.st_size;
}

bool OutputFile::finish() {
    // The sync comes first because it needs the open descriptor; the file is closed even when it
    // fails.
    if (fd_ >= 0 && ::fsync(fd_) != 0)
        fail(errno);
    close();
    return error_ == 0;
}
