// One file the export writes: created new inside its staging folder (never an existing file, never
// through a link), open for writing only, written and sought by the muxers, synced to the disk
// before it is closed. Remembers the first error, so that a full disk is known as such however
// deep in FFmpeg it struck. Not thread-safe: one thread at a time; move-only.
#pragma once

#include <cstddef>
#include <cstdint>

class OutputFile {
public:
    OutputFile() = default;
    // fd as open gave it; when negative, open_error is why it failed.
    OutputFile(int fd, int open_error) : fd_(fd), error_(fd < 0 ? open_error : 0) {}
    ~OutputFile();
    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&& other) noexcept;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    // Writes all of data; false on failure, error() tells why.
    bool write(const void* data, std::size_t size);
    // lseek's meaning; -1 on failure.
    std::int64_t seek(std::int64_t offset, int whence);
    std::int64_t size();
    // Syncs the bytes to the disk and closes; false on failure.
    bool finish();
    // The errno of the first call that failed, 0 while none has.
    int error() const { return error_; }

private:
    void fail(int error);
    void close();

    int fd_ = -1;
    int error_ = 0;
};
