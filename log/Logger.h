// The rotating diagnostic log: every line is appended by opening, writing and closing the file,
// and the file is shifted into a numbered series once it grows past MaxFileSize.
// Thread-safe; writers in several processes are serialised too.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class Logger {
public:
    Logger();
    ~Logger();
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    // Stores the log path and how many files the series keeps; touches no file.
    void SetLogFile(const std::string& file_name, std::int32_t files_kept);
    // Appends one time-stamped line, rotating first when the file is over the limit.
    void Write(const std::string& text);

private:
    // Serialises Write. Null before construction (static zero initialisation) and after
    // destruction, so lines logged then are dropped.
    std::unique_ptr<std::mutex> Lock;
    std::string LogFileName;    // guarded by Lock; empty means logging is off
    std::int32_t FilesKept = 0; // guarded by Lock

public:
    // Size in bytes above which the file is rotated before the next line; set once at start-up,
    // before any other thread logs.
    std::int32_t MaxFileSize = 0x20000;
};

// The process-wide log.
extern Logger AppLog;

// Shifts the series of path: the oldest file (number files_kept) is deleted, every other moves up
// by one, and path itself becomes number 2. Failures are ignored.
void RotateLogFiles(const std::string& file_name, std::int32_t files_kept);

// printf-style line into AppLog; texts longer than 999 characters are cut.
void LogMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Ready-made line into AppLog.
void LogText(const std::string& text);
