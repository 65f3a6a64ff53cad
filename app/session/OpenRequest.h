// What the user asked to open — one file, a folder of recordings, or several files as one set —
// what the window calls it, what the set is remembered by, what is checked before the set on show
// is touched (so that a refused request leaves that set playing) and what a failed open says.
// UI thread only (not thread-safe): the checks ask the file system as it is when they run.
#pragma once

#include "VideoSet.h"

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

class OpenRequest {
public:
    enum class Kind {
        File,   // a set's archive, or one recording
        Folder, // the recordings in a folder, in name order
        Files,  // recordings named one by one, in the order given
    };

    // One file, as a name the window was given for a file.
    static OpenRequest File(std::string path);
    static OpenRequest Folder(std::string path);
    // A folder when the path names one, otherwise a file.
    static OpenRequest Named(std::string path);
    // Several files as one set; one path is Named.
    static OpenRequest Files(std::vector<std::string> paths);

    Kind GetKind() const { return Kind_; }
    // In the file system's encoding; never empty.
    const std::vector<std::string>& Paths() const { return Paths_; }
    // What stands for the set where one name is wanted (snapshots, marks, the log): the file, the
    // folder, or the first of several files.
    const std::string& SetFile() const { return Paths_.front(); }
    // What the window's caption names: the file's or the folder's name; for several files, the
    // first one's name and how many others follow ("cam1.mp4 +3").
    QString Caption() const;
    // An archive: its channels are extracted into the viewer's folder. The set on show goes
    // first, so that the disk holds one set's files at a time. Any other set is read where its
    // recordings lie, beside the set on show, which it replaces only once it is read.
    bool Extracts() const;

    // Why the request is refused before anything of the set on show changes: the message to
    // show, empty when it can be tried. Its first line is the one a person learns to recognise.
    QString Refusal() const;
    // What to say when loading ended with result (not LoadOk) or read no channel (LoadOk);
    // set: the set it was read into.
    QString Failure(LoadResult result, const VideoSet& set) const;
    // The files that make the set's identity, in its order: the archive or the one recording, or
    // the recordings that became its channels.
    QStringList IdentityFiles(const VideoSet& set) const;

    // What the viewer opens, for people: "a video file set (.zip), a folder of video files, or
    // video files (.wmv, .asf, ...)".
    static QString Supported();

private:
    OpenRequest(Kind kind, std::vector<std::string> paths);
    // first_line, then the name the request goes by, then detail when there is one, a line each.
    QString Said(const QString& first_line, const QString& detail = {}) const;

    Kind Kind_;
    std::vector<std::string> Paths_;
};
