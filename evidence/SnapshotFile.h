// Writes one file of a snapshot whole or not at all: the bytes go to a temporary file in the same
// folder, reach the disk, and only then take their name, one that no file has yet (a taken name
// gets a number, never overwritten). Thread-safe: pure functions (the folder is the caller's).
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

class SnapshotFile {
public:
    enum class Outcome : std::uint8_t {
        Written,
        NoSpace,     // the file system is full (or the user's quota is)
        CannotWrite, // anything else: a read-only folder, no permission, an I/O error
    };

    struct Result {
        Outcome outcome = Outcome::CannotWrite;
        QString path;   // the file written, when written
        QString reason; // the system's words, for the log, when not
    };

    // Writes bytes into folder (which exists) under name, or the first free name
    // SnapshotNames::Numbered gives for it; on failure leaves nothing behind.
    static Result Write(const QString& folder, const QString& name, const QByteArray& bytes);
};
