// Writes an export's folder once more as a .zip beside it, which the viewer opens as a set: its
// files stored as they are (recordings do not shrink) at the archive's root in the export's
// order, the manifests last, written under a hidden temporary name and given its own name only
// once complete, never over an existing file. A cancel, a full disk or a failure leave no .zip.
// Thread-safe: pure functions; call it off the UI thread, it reads and writes gigabytes.
#pragma once

#include <QString>
#include <atomic>
#include <functional>
#include <vector>

class ExportZip {
public:
    using Progress = std::function<void(double fraction)>;

    struct Result {
        QString path;  // the .zip written, when written
        QString error; // for the user, when not
        bool cancelled = false;
    };

    // Zips files (paths inside folder) into "<folder>.zip", else the first free "<folder>_2.zip"
    // …; cancel stops it, progress hears how far it has come.
    static Result Write(const QString& folder, const std::vector<QString>& files,
                        const std::atomic<bool>& cancel, const Progress& progress = {});
};
