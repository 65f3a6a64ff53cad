// Names the folder and files of an export so that they are valid on any common file system (the
// same rules as the snapshots' names) and say what they hold: the set and range name the folder,
// the channel and range each file, a processed copy says so. Thread-safe: pure functions.
#pragma once

#include <QString>
#include <QStringList>

class ExportNames {
public:
    static constexpr const char* kManifestJson = "manifest.json";
    static constexpr const char* kManifestText = "manifest.txt";

    // "00h12m03s040-00h13m00s000": the range on the grid's clock.
    static QString Range(double in_s, double out_s);
    // Tessarline/<set>/<range> in the desktop's videos folder (XDG_VIDEOS_DIR, else ~/Videos).
    static QString DefaultFolder(const QString& set_name, double in_s, double out_s);
    // "<channel>_<range>", a number added when taken holds it already (names that differ only in
    // case count as taken: not every file system tells them apart); the name is added to taken.
    static QString ChannelStem(const QString& channel, double in_s, double out_s,
                               QStringList& taken);
    // The processed copy's stem beside the native one's.
    static QString Processed(const QString& stem);
};
