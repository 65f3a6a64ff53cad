/*
 * Holds an exclusive flock on the log's folder for the object's lifetime.
 */
#include "LogFolderLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

LogFolderLock::LogFolderLock(const std::string& log_path) {
    const auto slash = log_path.find_last_of('/');
    // The slash is kept, so "/app.log" gives "/" and not an empty path; a bare "app.log" gives
    // ".".
    const std::string folder = slash == std::string::npos ? "." : log_path.substr(0, slash + 1);
    folder_fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_fd_ < 0)
        return;
    while (::flock(folder_fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
}

LogFolderLock::~LogFolderLock() {
    if (folder_fd_ >= 0)
        ::close(folder_fd_); // closing the last descriptor releases the lock
}
