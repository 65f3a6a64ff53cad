// The SHA-256 of a whole file, read in bounded chunks so that a recording of many gigabytes
// never sits in memory, the file opened for reading only. Thread-safe: pure functions.
#pragma once

#include <QString>
#include <atomic>
#include <functional>

class FileHash {
public:
    static constexpr qint64 kChunkBytes = 4 * 1024 * 1024;

    struct Result {
        QString sha256; // lowercase hex; empty when the file could not be read whole
        qint64 bytes = 0;
        QString error; // why not, when not
    };

    // cancel (when given) stops the reading between chunks; progress (when given) hears the bytes
    // read after each chunk.
    static Result Sha256(const QString& path, const std::atomic<bool>* cancel = nullptr,
                         const std::function<void(qint64 bytes)>& progress = {});
};
