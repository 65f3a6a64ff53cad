// Writes one file of a snapshot whole or not at all, under a name that no entry has yet: a taken
// name, even one a link to nowhere holds, gets a number (SnapshotNames::Numbered), and nothing is
// ever overwritten or written through a link (WholeFile). Thread-safe: pure functions (the folder
// is the caller's).
#pragma once

#include "WholeFile.h"

#include <QByteArray>
#include <QString>

class SnapshotFile {
public:
    using Outcome = WholeFile::Outcome;
    using Result = WholeFile::Result;

    // Writes bytes into folder (which exists) under name, or the first free name
    // SnapshotNames::Numbered gives for it; on failure leaves nothing behind.
    static Result Write(const QString& folder, const QString& name, const QByteArray& bytes);
};
