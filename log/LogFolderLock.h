// Advisory lock on the folder of a log file, so that writers in different processes append and
// rotate one at a time. Locking the folder rather than the file keeps the lock valid while the
// file itself is renamed away. Not shared between threads; each holder is one scope.
#pragma once

#include <string>

class LogFolderLock {
public:
    // Blocks until the lock on the folder of log_path is held. When the folder cannot be opened
    // the lock is simply not taken: opening the log there will fail as well.
    explicit LogFolderLock(const std::string& log_path);
    ~LogFolderLock();
    LogFolderLock(const LogFolderLock&) = delete;
    LogFolderLock& operator=(const LogFolderLock&) = delete;

private:
    int folder_fd_ = -1;
};
