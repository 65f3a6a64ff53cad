// Reads a file without trusting what has its name: only a regular file is read, never a FIFO, a
// device or a folder (which could block the reader or never end), it is opened without blocking
// and checked again once open, a link at the name is followed only where asked, and no more than
// a cap is ever read, whatever size the file claims. Not thread-safe: one reading thread.
#pragma once

#include "FileDescriptor.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

class BoundedFile {
public:
    enum class Links : std::uint8_t {
        Follow, // a file the user named: a link to a regular file is read
        Refuse, // one of our own files: a link at its name is not a file of ours
    };
    enum class Status : std::uint8_t {
        Open,
        Missing,  // nothing has the name
        NotAFile, // a link (when refused), a FIFO, a device, a socket or a folder
        TooLarge, // longer than the cap, when read whole
        Failed,   // the system refused or failed: see Problem
    };

    // Opens the file at path for reading.
    BoundedFile(const QString& path, Links links);

    Status State() const { return status_; }
    // Why the file is not open, for the log: the system's words, or what the name is instead.
    const QString& Problem() const { return problem_; }
    // The file's size when opened.
    std::int64_t Size() const { return size_; }
    // Reads length bytes from offset into into: false, with Problem, when fewer could be read.
    bool ReadAt(std::int64_t offset, char* into, std::int64_t length);

    struct Whole {
        Status status = Status::Failed;
        QByteArray bytes; // the file's bytes, when Open
        QString problem;  // as Problem, when not
    };
    // The whole file at path, when it holds at most cap bytes.
    static Whole Read(const QString& path, Links links, std::int64_t cap);

private:
    void Fail(Status status, QString problem);

    FileDescriptor fd_;
    Status status_ = Status::Failed;
    QString problem_;
    std::int64_t size_ = 0;
};
