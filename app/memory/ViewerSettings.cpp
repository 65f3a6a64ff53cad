/*
 * Holds the recently opened sets and the window's size in memory and turns them into JSON and
 * back. Load replaces what is held, while Opened and the two size setters change memory alone, so
 * nothing reaches the disk until Save is called.
 */
#include "ViewerSettings.h"

#include "AtomicFile.h"
#include "BoundedFile.h"
#include "Logger.h"
#include "NativeName.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace {

constexpr int kVersion = 1;

QJsonObject SizeJson(QSize size) {
    return {{"width", size.width()}, {"height", size.height()}};
}

// A missing or mistyped value reads as 0, and a size such as 1280 by 0 gives QSize(), whose
// isValid() is false. Qt counts a zero side as valid, so the explicit test is what lets callers
// rely on isValid().
QSize SizeOf(const QJsonValue& value) {
    const QJsonObject object = value.toObject();
    const QSize size(object.value("width").toInt(), object.value("height").toInt());
    return size.width() > 0 && size.height() > 0 ? size : QSize();
}

void Log(const QString& text) {
    LogText(text.toStdString());
}

} // namespace

ViewerSettings::ViewerSettings(const QString& data_folder)
    : File(QDir(data_folder).filePath("settings.json")) {}

void ViewerSettings::Load() {
    // Emptied first, so that each early return below leaves empty settings rather than old ones.
    Sets.clear();
    Window.reset();
    const BoundedFile::Whole file =
        BoundedFile::Read(File, BoundedFile::Links::Refuse, kMaxFileBytes);
    // A missing file is no failure, so it is not logged.
    if (file.status == BoundedFile::Status::Missing)
        return;
    if (file.status != BoundedFile::Status::Open) {
        Log("Could not read " + NativeName::Shown(File) + ": " + file.problem);
        return;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.bytes, &error);
    if (!document.isObject()) {
        Log("Could not read " + NativeName::Shown(File) + ": " + error.errorString());
        return;
    }
    const QJsonObject root = document.object();
    if (const QSize size = SizeOf(root.value("window")); size.isValid())
        Window = size;
    for (const QJsonValue& entry : root.value("recent_sets").toArray()) {
        const QJsonObject set = entry.toObject();
        // The name's bytes are what opens the set again: the text is for people only.
        const QByteArray bytes = QByteArray::fromHex(set.value("path_hex").toString().toLatin1());
        // The file lists the newest first, so when it holds 12 usable entries the first 10 are
        // kept.
        if (bytes.isEmpty() || static_cast<int>(Sets.size()) == kMaxRecent)
            continue;
        Sets.push_back({NativeName::Decode(bytes), SizeOf(set.value("window"))});
    }
}

QString ViewerSettings::Save() const {
    QJsonArray recent;
    for (const RecentSet& set : Sets) {
        QJsonObject entry{{"path", NativeName::Shown(set.path)},
                          {"path_hex", QString::fromLatin1(NativeName::Encode(set.path).toHex())}};
        // An unknown size is left out, and Load reads the absent key back as unknown.
        if (set.window.isValid())
            entry.insert("window", SizeJson(set.window));
        recent.append(entry);
    }
    QJsonObject root{{"version", kVersion}, {"recent_sets", recent}};
    if (Window)
        root.insert("window", SizeJson(*Window));
    return AtomicFile::Write(File, QJsonDocument(root).toJson());
}

void ViewerSettings::Opened(const QString& path) {
    QSize window;
    const auto same = [&](const RecentSet& set) { return set.path == path; };
    if (const auto found = std::find_if(Sets.begin(), Sets.end(), same); found != Sets.end()) {
        // The size is copied before erase ends the entry's life. Opening C in the list A, B, C
        // gives C, A, B, with C's window size kept.
        window = found->window;
        Sets.erase(found);
    }
    Sets.insert(Sets.begin(), {path, window});
    if (static_cast<int>(Sets.size()) > kMaxRecent)
        Sets.resize(kMaxRecent);
}

// A path that is not in the list changes nothing, so Opened has to come first for a new set.
void ViewerSettings::SetSetWindow(const QString& path, QSize window) {
    for (RecentSet& set : Sets)
        if (set.path == path)
            set.window = window;
}
