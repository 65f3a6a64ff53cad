// The hidden folder an export is written into, beside the folder it will become: every file is
// created new in it (never an existing file, never through a link) and it takes its final name in
// one rename that never replaces anything, once every file in it has reached the disk. Until then
// nothing carries the final name, and a folder dropped before that is removed with what it holds;
// one left by a viewer that crashed is removed by the next export beside it.
// Creating and writing files is thread-safe; committing is for one thread once they are done.
#pragma once

#include "OutputFile.h"

#include <QByteArray>
#include <QString>

class StagingFolder {
public:
    // Makes the hidden folder in parent, and parent when missing; error() tells when it could not.
    explicit StagingFolder(const QString& parent);
    ~StagingFolder();
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;

    // 0, or the errno of the call that made the folder fail.
    int error() const { return error_; }
    QString path() const { return path_; }
    QString filePath(const QString& name) const { return path_ + '/' + name; }

    // A new file name in the folder, open for writing; not open, with its error, on failure.
    OutputFile create(const QString& name) const;
    // A whole small file, synced; 0 or the errno.
    int writeFile(const QString& name, const QByteArray& bytes) const;

    // Gives the folder its final name inside parent, name or the first free name_2, name_3 …, and
    // makes that name survive a crash; the final path, or empty with the errno in error.
    QString commit(const QString& name, int& error);

    // Removes hidden folders of exports whose viewer no longer runs.
    static void removeStale(const QString& parent);

private:
    void remove();

    QString parent_;
    QString name_; // the hidden folder's own name inside parent_
    QString path_;
    int parent_fd_ = -1;
    int fd_ = -1;
    int error_ = 0;
    bool committed_ = false;
};
