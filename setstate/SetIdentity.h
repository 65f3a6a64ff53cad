// Names a video set by its content rather than its path, so that the same set opened from another
// folder, drive or copy is recognised as the one remembered. Thread-safe: pure functions.
//
// The identity is a BLAKE2b hash of the file's size and its first and last MiB, never of the
// whole file: an archive of many gigabytes is named in milliseconds. A zip keeps its central
// directory (every entry's name, size and CRC) at its end and an ASF/WMV file its header (with
// the file's own ID, its creation time and size) at its start, so recordings differ there. The
// trade-off: two files of the same size that differ only between their first and last MiB get the
// same identity, and a file edited only there keeps its own. Files up to 2 MiB are read whole, so
// there every byte counts.
//
// A set of recordings opened where they lie, several files or a folder of them, is named by its
// files' identities in the set's order: copied to another card or folder, renamed, it is the
// same set; in another order its channels are others, and so is the set.
#pragma once

#include <QString>
#include <QStringList>

class SetIdentity {
public:
    // How much of each end of the file is read.
    static constexpr qint64 kEdgeBytes = 1024 * 1024;
    // Hex digits in an identity: 128 bits, far beyond any chance of two sets sharing one.
    static constexpr int kDigits = 32;

    struct Result {
        QString identity; // kDigits lowercase hex digits, usable as a file name; empty on error
        QString error;    // why the file could not be read; empty when identified
    };

    // The identity of the file at path (see NativeName for a name that is no UTF-8), opened for
    // reading only; a link is followed, but only a regular file is read.
    static Result Of(const QString& path);
    // The identity of a set of the files at paths, in this order: one file's is Of that file, so
    // that a recording opened alone or as a set of one is the same set.
    static Result OfFiles(const QStringList& paths);
    // True for text that has the form of an identity.
    static bool IsIdentity(const QString& text);
};
