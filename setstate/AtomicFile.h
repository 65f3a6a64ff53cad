// Replaces a file whole or not at all: the bytes go to a temporary file beside it, which takes the
// file's name only once written completely, so a crash or a full disk never leaves half a file
// and the previous one stays until then. Thread-safe: pure functions.
#pragma once

#include <QByteArray>
#include <QString>

class AtomicFile {
public:
    // Writes bytes to path (its folder exists); returns an error text for the user and the log,
    // empty on success.
    static QString Write(const QString& path, const QByteArray& bytes);
};
