/*
 * Manages a private extraction folder inside a temp folder, and clears away folders left by
 * viewers that no longer run. Create makes the folder under a staging name, locks it and renames
 * it; the open handle then holds the lock until Close, which marks the folder as in use. Files are
 * written as parts that either get their final name in Commit or are deleted on destruction.
 * SweepLeftovers tries the same lock on each folder it finds and removes those it can lock. Work
 * below the temp folder goes through directory handles, so a path swapped for a link does not
 * redirect it.
 */
#include "ExtractFolder.h"

#include "LogSafeText.h"
#include "Logger.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr char kFolderPrefix[] = "viewer-";
// A folder is made under this prefix and renamed once it is locked.
constexpr char kStagingPrefix[] = ".new-";
// A staging folder younger than this may be between its making and its locking.
constexpr std::chrono::seconds kStagingGrace{60};
// Leftovers are flat; a deeper tree was not made by a viewer and is not followed further.
constexpr int kMaxDepth = 16;

std::string SystemError(int code) {
    return std::strerror(code);
}

// Numbers part files within the process, so two loads never race for the same name.
std::atomic<unsigned> part_counter{0};

// Two 32-bit values at eight hex digits each make 16 characters, plus the terminator.
std::string RandomHex() {
    std::random_device device;
    char text[17];
    std::snprintf(text, sizeof text, "%08x%08x", device(), device());
    return text;
}

int OpenFolderAt(int parent_fd, const std::string& name) {
    return ::openat(parent_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Names in the folder, without "." and "..".
bool ListFolder(int fd, std::vector<std::string>& names, std::string& error) {
    // closedir also closes the descriptor it was given, so the listing works on a duplicate and
    // the caller's handle stays open. A duplicate shares its read position with the original,
    // hence the rewind before reading.
    const int own = ::dup(fd);
    if (own < 0) {
        error = SystemError(errno);
        return false;
    }
    DIR* dir = ::fdopendir(own);
    if (!dir) {
        error = SystemError(errno);
        ::close(own);
        return false;
    }
    ::rewinddir(dir);
    // readdir returns null both at the end and on failure; only errno tells them apart, so it is
    // zeroed first and saved before closedir can change it.
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    const int read_error = errno;
    ::closedir(dir);
    if (read_error != 0) {
        error = SystemError(read_error);
        return false;
    }
    return true;
}

// Deletes everything inside the folder fd, never following a link; returns the first failure.
std::string EmptyFolder(int fd, int depth) {
    // The names are collected before anything is deleted, so removals cannot disturb the directory
    // reading. A failure does not stop the loop: as much as possible is removed.
    std::vector<std::string> names;
    std::string error;
    if (!ListFolder(fd, names, error))
        return error;
    std::string first_error;
    for (const std::string& name : names) {
        if (::unlinkat(fd, name.c_str(), 0) == 0)
            continue;
        // Only the name within the leftover itself is told: deeper ones add nothing useful.
        const std::string where = depth == 0 ? name + ": " : std::string();
        // These two codes are how unlinkat refuses a directory, depending on the system; other
        // codes are real failures to delete.
        if (errno != EISDIR && errno != EPERM) {
            if (first_error.empty())
                first_error = where + SystemError(errno);
            continue;
        }
        std::string inner = "folders nested too deeply";
        // Each level of recursion keeps one more descriptor open, so the depth limit bounds those
        // as well as the stack.
        if (depth < kMaxDepth) {
            const int inner_fd = OpenFolderAt(fd, name);
            inner = inner_fd < 0 ? SystemError(errno) : EmptyFolder(inner_fd, depth + 1);
            if (inner_fd >= 0)
                ::close(inner_fd);
            if (inner.empty() && ::unlinkat(fd, name.c_str(), AT_REMOVEDIR) != 0)
                inner = SystemError(errno);
        }
        if (!inner.empty() && first_error.empty())
            first_error = where + inner;
    }
    return first_error;
}

// Device and inode together identify a file whatever its name is now.
bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes one entry of the temp folder unless a running viewer holds it. Returns false when it
// is held (or being made) and stays; otherwise error tells whether the removal failed.
bool RemoveLeftover(int temp_fd, const std::string& name, std::string& error) {
    struct stat info {};
    if (::fstatat(temp_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        const int code = errno;
        error = SystemError(code);
        return code != ENOENT; // gone meanwhile: nothing to report
    }
    if (!S_ISDIR(info.st_mode)) {
        if (::unlinkat(temp_fd, name.c_str(), 0) != 0)
            error = SystemError(errno);
        return true;
    }
    const int fd = OpenFolderAt(temp_fd, name);
    if (fd < 0) {
        error = SystemError(errno);
        return true;
    }
    bool removed = true;
    // A lock belongs to one opening of the folder, so this attempt also fails for a folder held by
    // this very process. When it succeeds, the lock is kept throughout the removal.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            removed = false;
        else
            error = "cannot lock: " + SystemError(errno);
    } else if (name.starts_with(kStagingPrefix) &&
               std::chrono::system_clock::now() <
                   std::chrono::system_clock::from_time_t(info.st_mtime) + kStagingGrace) {
        // Getting the lock proves nothing here, since the maker may not have reached its own flock
        // yet. A staging folder modified 30 seconds ago stays; one modified 61 seconds ago is
        // emptied and removed.
        removed = false;
    } else {
        error = EmptyFolder(fd, 0);
        if (error.empty() && ::unlinkat(temp_fd, name.c_str(), AT_REMOVEDIR) != 0)
            error = SystemError(errno);
    }
    ::close(fd);
    return removed;
}

} // namespace

// Takes ownership of fd but only borrows folder_fd, which Commit and Discard need. The folder must
// therefore stay open for as long as the part is in use.
ExtractFolder::PartFile::PartFile(int folder_fd, int fd, std::string name)
    : folder_fd_(folder_fd), fd_(fd), name_(std::move(name)) {}

ExtractFolder::PartFile::PartFile(PartFile&& other) noexcept
    : folder_fd_(other.folder_fd_), fd_(other.fd_), name_(std::move(other.name_)) {
    // With no descriptor and no name left, the destructor of the moved-from object neither closes
    // nor deletes what now belongs to this one.
    other.fd_ = -1;
    other.name_.clear();
}

ExtractFolder::PartFile::~PartFile() {
    Discard();
}

// Can be called repeatedly and in any state: descriptor and name are cleared separately, so a part
// that Commit has closed but failed to rename still gets deleted.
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
    // write may accept fewer bytes than asked, so the loop advances by what was taken, and it
    // retries when a signal interrupts the call.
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
    // Cleared even when close failed: the number may already belong to another file, and Discard
    // must not close that one.
    fd_ = -1;
    if (closed != 0) {
        const std::string error = SystemError(errno);
        Discard();
        return error;
    }
    // The rename stays within one folder, so the final name appears in a single step with the
    // whole content behind it. A file that already has that name is replaced.
    if (::renameat(folder_fd_, name_.c_str(), folder_fd_, name.c_str()) != 0) {
        const std::string error = SystemError(errno);
        Discard();
        return error;
    }
    // The part's name no longer exists; clearing it leaves the destructor nothing to delete.
    name_.clear();
    return {};
}

ExtractFolder::~ExtractFolder() {
    Close();
}

// Closing the folder's handle releases its lock but deletes nothing, so from then on a sweep may
// take the folder. Remove is the call that deletes it.
void ExtractFolder::Close() {
    if (fd_ >= 0)
        ::close(fd_);
    if (temp_fd_ >= 0)
        ::close(temp_fd_);
    fd_ = -1;
    temp_fd_ = -1;
    name_.clear();
    path_.clear();
}

std::string ExtractFolder::Create(const std::string& temp_path) {
    Close();
    // The parents are ours to make by path; from the temp folder on everything goes through
    // handles.
    std::error_code ignored;
    // A failure here needs no report of its own, because the open that follows fails too and gives
    // the reason.
    std::filesystem::create_directories(temp_path, ignored);
    temp_fd_ = ::open(temp_path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (temp_fd_ < 0)
        return SystemError(errno);

    std::string error = "no free name for a folder";
    // Name clashes and lost locks start over with a new random name; other failures end the loop.
    // After 100 clashes the error set above is what remains.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string random = RandomHex();
        const std::string staging = kStagingPrefix + random;
        const std::string name = kFolderPrefix + random;
        if (::mkdirat(temp_fd_, staging.c_str(), 0700) != 0) {
            if (errno == EEXIST)
                continue;
            error = SystemError(errno);
            break;
        }
        const int fd = OpenFolderAt(temp_fd_, staging);
        if (fd < 0) {
            error = SystemError(errno);
            ::unlinkat(temp_fd_, staging.c_str(), AT_REMOVEDIR);
            break;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            // Saved at once, because close and unlinkat may overwrite errno.
            const int code = errno;
            ::close(fd);
            if (code == EWOULDBLOCK)
                continue; // a sweep took it for a leftover and removes it
            ::unlinkat(temp_fd_, staging.c_str(), AT_REMOVEDIR);
            error = "cannot lock: " + SystemError(code);
            break;
        }
        // Locked before it has the name that sweeps take at once for a dead viewer's.
        int renamed =
            ::renameat2(temp_fd_, staging.c_str(), temp_fd_, name.c_str(), RENAME_NOREPLACE);
        // Some file systems do not support the no-replace flag. A plain rename could replace an
        // empty folder of that name, so the name is looked up first and a hit is turned into the
        // same EEXIST that the flag would have given.
        if (renamed != 0 && (errno == EINVAL || errno == ENOSYS)) {
            struct stat existing {};
            if (::fstatat(temp_fd_, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0)
                errno = EEXIST;
            else
                renamed = ::renameat(temp_fd_, staging.c_str(), temp_fd_, name.c_str());
        }
        if (renamed != 0) {
            const int code = errno;
            ::close(fd);
            ::unlinkat(temp_fd_, staging.c_str(), AT_REMOVEDIR);
            if (code == EEXIST)
                continue;
            error = SystemError(code);
            break;
        }
        // The handle is kept rather than reopened, since closing it would give up the lock.
        fd_ = fd;
        name_ = name;
        path_ = temp_path + static_cast<char>(std::filesystem::path::preferred_separator) + name;
        return {};
    }
    Close();
    return error;
}

// An open handle outlives the deletion of its folder; the link count dropping to zero is what
// shows that it is gone.
bool ExtractFolder::Exists() const {
    struct stat info {};
    return fd_ >= 0 && ::fstat(fd_, &info) == 0 && info.st_nlink > 0;
}

// Counts the blocks available to ordinary users, in units of the fragment size. Zero also stands
// for no folder or a failed query.
std::uint64_t ExtractFolder::FreeBytes() const {
    struct statvfs info {};
    if (fd_ < 0 || ::fstatvfs(fd_, &info) != 0)
        return 0;
    return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

ExtractFolder::PartFile ExtractFolder::CreatePart(std::string& error) {
    error.clear();
    if (fd_ < 0) {
        error = "no folder";
        return {};
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name =
            ".part-" + std::to_string(::getpid()) + "-" + std::to_string(part_counter.fetch_add(1));
        // O_EXCL makes the call fail when the name exists, so a part never starts on top of
        // another file; the loop then moves on to the next number.
        const int fd =
            ::openat(fd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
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

std::string ExtractFolder::Delete(const std::string& name) {
    if (fd_ < 0)
        return "no folder";
    return ::unlinkat(fd_, name.c_str(), 0) == 0 ? std::string() : SystemError(errno);
}

std::string ExtractFolder::Remove() {
    if (fd_ < 0)
        return "no folder";
    // Emptying works through the handle, so it reaches the right folder even if that was renamed.
    // Past this point the object is closed whatever the outcome, and a failed Remove cannot be
    // repeated on it.
    std::string error = EmptyFolder(fd_, 0);
    if (error.empty()) {
        // Only the folder that was made is removed, never whatever now has its name.
        struct stat own {
        }, named{};
        if (::fstat(fd_, &own) != 0 ||
            ::fstatat(temp_fd_, name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            !SameFile(own, named))
            error = "the folder was moved away";
        else if (::unlinkat(temp_fd_, name_.c_str(), AT_REMOVEDIR) != 0)
            error = SystemError(errno);
    }
    Close();
    return error;
}

void ExtractFolder::SweepLeftovers(const std::string& temp_path) {
    const int temp_fd = ::open(temp_path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (temp_fd < 0) {
        // A temp folder that does not exist holds no leftovers, so this case is not logged.
        if (errno != ENOENT)
            LogText("Could not look for leftovers in " + LogSafeText(temp_path) + ": " +
                    SystemError(errno));
        return;
    }
    std::vector<std::string> names;
    std::string error;
    // There is no return here: names read before the listing failed are still handled.
    if (!ListFolder(temp_fd, names, error))
        LogText("Could not look for leftovers in " + LogSafeText(temp_path) + ": " + error);
    const char separator = std::filesystem::path::preferred_separator;
    // Every name in the temp folder is a candidate, whatever its prefix, and plain files and links
    // are unlinked without a lock test.
    for (const std::string& name : names) {
        error.clear();
        if (!RemoveLeftover(temp_fd, name, error))
            continue;
        const std::string shown = LogSafeText(temp_path + separator + name);
        if (error.empty())
            LogText("Removed leftover " + shown);
        else
            LogText("Could not remove leftover " + shown + ": " + error);
    }
    ::close(temp_fd);
}
