// The folder that archive entries are extracted into, held open as a directory handle: every
// file is created, renamed and removed relative to that handle, so a link placed in the folder or
// in its place cannot redirect a write elsewhere. Not thread-safe: one thread at a time.
#pragma once

#include <cstdint>
#include <string>

class ExtractFolder {
public:
    // A file being written under a fresh, exclusive name; removed again unless committed.
    class PartFile {
    public:
        PartFile() = default;
        ~PartFile();
        PartFile(PartFile&& other) noexcept;
        PartFile& operator=(PartFile&&) = delete;
        PartFile(const PartFile&) = delete;
        PartFile& operator=(const PartFile&) = delete;

        // Appends data; on failure returns the system's reason.
        std::string Write(const char* data, std::size_t size);
        // Closes the file and renames it to name inside the folder, replacing a file or link of
        // that name (never writing through it). On failure the part file is removed.
        std::string Commit(const std::string& name);

    private:
        friend class ExtractFolder;
        PartFile(int folder_fd, int fd, std::string name);
        void Discard();

        int folder_fd_ = -1;
        int fd_ = -1;
        std::string name_;
    };

    ExtractFolder() = default;
    ~ExtractFolder();
    ExtractFolder(const ExtractFolder&) = delete;
    ExtractFolder& operator=(const ExtractFolder&) = delete;

    // Opens an existing folder; refuses a symbolic link or anything that is not a directory.
    std::string Open(const std::string& path);
    // Bytes an unprivileged writer can still put into the folder's file system.
    std::uint64_t FreeBytes() const;
    // Creates a new empty part file; on failure error says why and the result writes nothing.
    PartFile CreatePart(std::string& error);

private:
    int fd_ = -1;
};
