// Names the files of a snapshot so that they are valid on any common file system (no character
// that FAT or NTFS refuses, no control character, no reserved Windows device name, no trailing dot
// or space, bounded length) and sort by channel, then time. Thread-safe: pure functions.
#pragma once

#include <QString>
#include <cstdint>

class SnapshotNames {
public:
    // Longest part, in UTF-8 bytes, that a set's or a channel's name contributes to a file name:
    // with the rest of the name it stays well below the 255 bytes file systems allow.
    static constexpr qsizetype kMaxPartBytes = 80;

    // text as one part of a file name: characters no file system takes (and controls) become
    // '-', leading and trailing dots and spaces go, a reserved device name gets a '_', the
    // length is cut at a character boundary; fallback when nothing is left.
    static QString Part(const QString& text, const QString& fallback);

    // "<set>_<channel>_00h12m03s040_f018076.png"; frame < 0 (unknown) leaves out the frame.
    static QString ChannelPicture(const QString& set, const QString& channel, double time_s,
                                  std::int64_t frame);
    // "<set>_grid_00h12m03s040.png"
    static QString GridPicture(const QString& set, double time_s);
    // "<set>_snapshot_00h12m03s040.json"
    static QString Manifest(const QString& set, double time_s);
    // The name for the number-th file that wanted name (from 2): "_<number>" before its extension.
    static QString Numbered(const QString& name, int number);
};
