// Owns one open file descriptor and closes it when it goes; the close's own error can be asked for
// first, as a written file's last word on whether its bytes went. Not thread-safe: one owner.
#pragma once

class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor();
    FileDescriptor(FileDescriptor&& other) noexcept;
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes now: 0, or the errno of the close that failed.
    int Close();

private:
    int fd_ = -1;
};
