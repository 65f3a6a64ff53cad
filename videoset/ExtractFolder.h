// The folder of one viewer inside the shared temp folder, that archive entries are extracted
// into. It is made under a fresh name and locked before it gets its final name, and the lock is
// held for the object's life, so that another viewer's start-up sweep tells it apart from a
// folder left by a viewer that died. Every file is created, renamed and removed relative to the
// folder's handle, so a link placed in the folder or in its place cannot redirect a write or a
// delete elsewhere. Not thread-safe: one thread at a time.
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
    // Releases the lock; the folder stays on disk unless Remove was called.
    ~ExtractFolder();
    ExtractFolder(const ExtractFolder&) = delete;
    ExtractFolder& operator=(const ExtractFolder&) = delete;

    // Makes a new folder of this viewer inside temp_path (created with its parents when missing)
    // and locks it; on failure returns the reason.
    std::string Create(const std::string& temp_path);
    // Full path of the folder, empty before Create succeeded.
    const std::string& Path() const { return path_; }
    // False when the folder was never made, or has been deleted from the disk since.
    bool Exists() const;
    // Bytes an unprivileged writer can still put into the folder's file system.
    std::uint64_t FreeBytes() const;
    // Creates a new empty part file; on failure error says why and the result writes nothing.
    PartFile CreatePart(std::string& error);
    // Deletes the file of that name inside the folder; on failure returns the system's reason.
    std::string Delete(const std::string& name);
    // Deletes whatever is left in the folder, then the folder, and lets it go; on failure
    // returns the reason (the folder is let go all the same).
    std::string Remove();

    // Removes every folder and file in temp_path that no running viewer holds, logging
    // "Removed leftover <path>" for each, or why it could not be removed.
    static void SweepLeftovers(const std::string& temp_path);

private:
    void Close();

    int temp_fd_ = -1; // the shared temp folder, as it was when the folder was made
    int fd_ = -1;      // this viewer's folder; holds the lock
    std::string name_; // of the folder inside the temp folder
    std::string path_;
};
