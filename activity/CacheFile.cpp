/*
 * Replaces a file by filling a uniquely named part beside it, syncing the part and renaming it
 * over the target, so a reader meets either the old bytes or the new ones. A write first sweeps
 * out parts whose process has ended; a removal sweeps out the parts of running writers too.
 * Reading opens the file first and judges the open descriptor, and its outcome travels in a status
 * that starts as absent.
 */
#include "CacheFile.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kPartEnding = ".part";

std::string failed(const std::string& what, const std::string& path, int error) {
    return "Could not " + what + " " + path + ": " + std::strerror(error);
}

// Closes a descriptor once.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // Closes now, saying whether the data reached the file.
    bool close() {
        // Cleared before the call, so the destructor does not close the same number again when
        // this close fails; by then it could belong to another file.
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

// "<name>.<pid>.<n>.part": the writer's process, so that what a dead one left can be told.
std::string partName(const std::string& path) {
    // Shared by the process's threads, so two writers of one path get different names: process 812
    // uses a.bin.812.0.part, then a.bin.812.1.part.
    static std::atomic<unsigned> counter{0};
    return path + "." + std::to_string(::getpid()) + "." + std::to_string(counter++) + kPartEnding;
}

// Removes the parts of path whose writer is no longer running (all of them when every is set).
void removeParts(const std::string& path, bool every) {
    namespace fs = std::filesystem;
    const fs::path target(path);
    const std::string prefix = target.filename().string() + ".";
    std::error_code error;
    for (fs::directory_iterator it(target.parent_path(), error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.size() <= prefix.size() + std::strlen(kPartEnding) || name.rfind(prefix, 0) != 0 ||
            !name.ends_with(kPartEnding))
            continue;
        const std::string rest = name.substr(prefix.size());
        // Parsing stops at the dot, so "812.0.part" gives 812; text without a leading number gives
        // 0 and counts as gone.
        const pid_t writer = static_cast<pid_t>(std::atol(rest.c_str()));
        // Signal 0 only asks whether the process exists. EPERM means it runs under another user,
        // so only ESRCH counts as gone.
        const bool gone = writer <= 0 || (::kill(writer, 0) != 0 && errno == ESRCH);
        if (every || gone)
            ::unlink(it->path().c_str());
    }
}

} // namespace

std::string CacheFile::write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    removeParts(path, false);
    const std::string part = partName(path);
    Descriptor fd(::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.get() < 0)
        return failed("create", part, errno);
    const auto abandon = [&](const char* what) {
        // Saved first, since unlink may overwrite errno.
        const int error = errno;
        ::unlink(part.c_str());
        return failed(what, part, error);
    };
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t written = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return abandon("write");
        done += static_cast<std::size_t>(written);
    }
    // Must come before the rename, or a crash could leave the final name on data that never
    // reached the disk.
    if (::fsync(fd.get()) != 0)
        return abandon("flush");
    if (!fd.close())
        return abandon("close");
    if (::rename(part.c_str(), path.c_str()) != 0)
        return abandon("rename");
    // The rename itself reaches the disk with the folder.
    const std::string folder = std::filesystem::path(path).parent_path().string();
    Descriptor directory(
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A failure here is not reported: the new file is already in place.
    if (directory.get() >= 0)
        ::fsync(directory.get());
    return {};
}

CacheFile::Contents CacheFile::read(const std::string& path, std::size_t max_bytes) {
    Contents contents;
    // Bytes read so far stay in contents, so a caller must check the status before using them.
    const auto refuse = [&](std::string problem) {
        contents.status = Contents::Status::Refused;
        contents.problem = std::move(problem);
        return std::move(contents);
    };
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT)
            return contents;
        return refuse(failed("open", path, errno));
    }
    // Examines the open descriptor, not the path, so the checks hold for the very file that is
    // read.
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        return refuse(failed("examine", path, errno));
    if (!S_ISREG(info.st_mode))
        return refuse(path + " is not a regular file");
    if (info.st_size < 0 || static_cast<std::uint64_t>(info.st_size) > max_bytes)
        return refuse(path + " is larger than a cache can be");
    // One byte more than it claims, to see a file that grows while it is read.
    contents.bytes.resize(static_cast<std::size_t>(info.st_size) + 1);
    std::size_t done = 0;
    while (done < contents.bytes.size()) {
        const ssize_t got =
            ::read(fd.get(), contents.bytes.data() + done, contents.bytes.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return refuse(failed("read", path, errno));
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    // With a claimed size of 100 the buffer holds 101: reading 101 means the file grew, fewer than
    // 100 that it shrank.
    if (done != static_cast<std::size_t>(info.st_size))
        return refuse(path + " changed while it was read");
    contents.bytes.resize(done);
    contents.status = Contents::Status::Read;
    return contents;
}

std::string CacheFile::remove(const std::string& path) {
    // Parts go first: a writer that loses its part fails at the rename instead of bringing the
    // file back.
    removeParts(path, true);
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        return failed("remove", path, errno);
    return {};
}
