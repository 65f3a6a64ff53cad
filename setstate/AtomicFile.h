// Replaces a file whole or not at all, and never through a link, as WholeFile does, and says why
// not in words for the user and the log. Thread-safe: pure functions.
#pragma once

#include <QByteArray>
#include <QString>

class AtomicFile {
public:
    // Writes bytes to path (its folder exists); returns an error text for the user and the log,
    // empty on success. A link at path is replaced by the file, its target left alone.
    static QString Write(const QString& path, const QByteArray& bytes);
};
