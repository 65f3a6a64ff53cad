/*
 * Appends time-stamped lines to a log file that is opened and closed for each line. LogMessage()
 * and LogText() both end in Logger::Write(), which takes the mutex, then the folder lock, and
 * rotates the series when the file has grown too large. Every failure is silent and at worst loses
 * the line.
 */
#include "Logger.h"

#include "CriticalSessionObj.h"
#include "Files.h"
#include "LogFolderLock.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Logger AppLog;

namespace {

constexpr const char* kLimitMarker = "Limit reached. Continuing in next log file.\r\n";
constexpr const char* kContinueMarker = "Continuing from previous log file\r\n";
constexpr std::size_t kMessageBufferBytes = 1000;

// "yyyy-mm-dd hh:nn:ss.zzz" in local time.
std::string timeStamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // The remainder leaves the milliseconds within the second: 1700000000123 gives 123.
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()) % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(ms.count()));
    return buf;
}

int openForAppend(const std::string& path) {
    return ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
}

bool fileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// The extension as the file name's last dot onwards; a dot in a folder name does not count.
std::string::size_type extensionStart(const std::string& path) {
    // "/var/app.log" gives 8, the dot's index; "/var/log.d/app" gives the path's length, so its
    // extension is empty and numbers go at the end.
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path.size();
    return dot;
}

} // namespace

Logger::Logger() : Lock(std::make_unique<std::mutex>()) {}

Logger::~Logger() {
    Lock.reset();
}

void Logger::SetLogFile(const std::string& file_name, std::int32_t files_kept) {
    if (!Lock)
        return;
    CriticalSessionObj guard(Lock.get());
    LogFileName = file_name;
    FilesKept = files_kept;
}

// The mutex orders this process's threads and guards the name and count; the folder lock, taken
// second and released first, orders processes.
void Logger::Write(const std::string& text) {
    if (!Lock)
        return;
    CriticalSessionObj guard(Lock.get());
    if (LogFileName.empty())
        return;
    // Stamped under the mutex, so this process's lines are stamped in the order they are written.
    const std::string line = timeStamp() + " " + text + "\r\n";

    LogFolderLock other_processes(LogFileName);
    int handle = openForAppend(LogFileName);
    if (handle == INVALID_HANDLE_VALUE)
        return;
    struct stat st {};
    // The size is tested before the line is added, so a file may pass the limit by one line. At
    // the default limit a file of exactly 131072 bytes still takes a line, and the write after
    // that rotates.
    if (::fstat(handle, &st) == 0 && static_cast<std::int64_t>(st.st_size) > MaxFileSize) {
        WriteTextToHandle(handle, kLimitMarker);
        ::close(handle);
        // The handle is closed first because an open descriptor follows a renamed file; only
        // opening the name again reaches the new one.
        RotateLogFiles(LogFileName, FilesKept);
        handle = openForAppend(LogFileName);
        if (handle == INVALID_HANDLE_VALUE)
            return;
        WriteTextToHandle(handle, kContinueMarker);
    }
    WriteTextToHandle(handle, line);
    ::close(handle);
}

// Runs from the highest number down, so each target has been vacated before its source moves. With
// app.log and 3 files kept, app3.log is deleted, app2.log becomes app3.log and app.log becomes
// app2.log. With 1 the current file itself is deleted; with 0 nothing happens. It takes no lock
// itself: Write() calls it with both held.
void RotateLogFiles(const std::string& file_name, std::int32_t files_kept) {
    const auto ext_at = extensionStart(file_name);
    const std::string stem = file_name.substr(0, ext_at);
    const std::string ext = file_name.substr(ext_at);
    for (std::int32_t n = files_kept; n >= 1; --n) {
        const std::string source = n == 1 ? file_name : stem + std::to_string(n) + ext;
        const std::string target = stem + std::to_string(n + 1) + ext;
        if (!fileExists(source))
            continue;
        if (n == files_kept)
            ::unlink(source.c_str());
        else if (!fileExists(target)) // a move never replaces an existing file
            std::rename(source.c_str(), target.c_str());
    }
}

void LogMessage(const char* format, ...) {
    char buffer[kMessageBufferBytes];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    AppLog.Write(buffer);
}

void LogText(const std::string& text) {
    AppLog.Write(text);
}
