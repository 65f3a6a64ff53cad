#include "FileDescriptor.h"

#include <cerrno>
#include <unistd.h>
#include <utility>

FileDescriptor::~FileDescriptor() {
    Close();
}

FileDescriptor::FileDescriptor(FileDescriptor&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)) {}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

int FileDescriptor::Close() {
    if (fd_ < 0)
        return 0;
    // Linux releases the descriptor even when close fails, so it is never closed twice.
    const int result = ::close(std::exchange(fd_, -1)) == 0 ? 0 : errno;
    return result == EINTR ? 0 : result;
}
