// The viewer's own small settings, kept between runs in settings.json in the data folder: the sets
// opened last, newest first, each with the window size it was last viewed at, and the window's
// size at the last close. The file is written whole or not at all and never through a link, and
// read only as a regular file within a cap; a damaged one is read as empty. UI thread only (not
// thread-safe).
#pragma once

#include <QSize>
#include <QString>
#include <optional>
#include <vector>

class ViewerSettings {
public:
    static constexpr int kMaxRecent = 10;
    static constexpr qint64 kMaxFileBytes = 64 * 1024;

    struct RecentSet {
        QString path; // as opened, its bytes kept as NativeName keeps them
        QSize window; // the window's size when it was last on show; empty when not known
    };

    explicit ViewerSettings(const QString& data_folder);

    QString Path() const { return File; }
    // Reads the file; what cannot be read leaves the settings empty and is logged.
    void Load();
    // Writes the file; empty, or why it could not.
    QString Save() const;

    const std::vector<RecentSet>& Recent() const { return Sets; }
    // The set at path was opened: first in the list, once, the oldest falling off the end.
    void Opened(const QString& path);
    // The window's size while the set at path was on show.
    void SetSetWindow(const QString& path, QSize window);
    std::optional<QSize> WindowSize() const { return Window; }
    void SetWindowSize(QSize size) { Window = size; }

private:
    const QString File;
    std::vector<RecentSet> Sets;
    std::optional<QSize> Window;
};
