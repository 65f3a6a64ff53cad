// Saves a snapshot for the user in the desktop's pictures folder, under Tessarline/<set name>/:
// one PNG per channel, one of the whole grid and a JSON manifest with each picture's source,
// time, frame, size and SHA-256, and the channels that had no picture. All or nothing: when a file
// cannot be written, what this snapshot wrote is removed again. Thread-safe: Save keeps no state,
// so it may run off the UI thread (encoding many large pictures takes a while).
#pragma once

#include "Snapshot.h"
#include "SnapshotFile.h"

#include <QString>
#include <QStringList>
#include <functional>

class SnapshotWriter {
public:
    // Writes one file, as SnapshotFile::Write does.
    using FileWrite = std::function<SnapshotFile::Result(const QString& folder, const QString& name,
                                                         const QByteArray& bytes)>;

    struct Result {
        QString error;        // for the user; empty when the snapshot was saved whole
        QString folder;       // where it went, or would have gone
        QStringList pictures; // the PNG files written, paths in full
        QString manifest;     // the JSON file written, path in full
    };

    // pictures_folder holds the Tessarline folder; write is a seam for tests.
    explicit SnapshotWriter(QString pictures_folder = PicturesFolder(),
                            FileWrite write = &SnapshotFile::Write);

    // The desktop's pictures folder (XDG_PICTURES_DIR), else ~/Pictures.
    static QString PicturesFolder();
    // The folder the snapshots of the set in set_file go to.
    QString FolderFor(const QString& set_file) const;

    Result Save(const Snapshot& snapshot) const;

private:
    // The set file's name without its extension, as a file name's part.
    static QString SetName(const QString& set_file);

    QString pictures_folder_;
    FileWrite write_;
};
