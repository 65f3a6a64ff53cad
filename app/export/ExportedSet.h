// Recognises a set that is an export of this viewer (its folder, or the .zip of it, holds the
// export's manifest.json) and says how to show it as the original was shown: each channel's
// offset, so that every cell shows the instant the original did at the same moment of the range,
// and the range's marks and in and out points moved onto the export's own clock. What the
// manifest says is not trusted beyond its shape: a file far too large, of another viewer, or not
// naming the files shown, gives nothing. Thread-safe: pure functions, but for Recognise (UI
// thread only).
#pragma once

#include "SetState.h"
#include "ShownChannels.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

class SetMemory;

class ExportedSet {
public:
    // A manifest is some kilobytes a channel; a file far larger is not one.
    static constexpr qint64 kMaxManifestBytes = 16 * 1024 * 1024;

    // The manifest of the set opened from set_file (a folder or a .zip), when it has one.
    static std::optional<QByteArray> ManifestOf(const QString& set_file);
    // How to show the channels of an export whose manifest is json: their offsets by name, the
    // marks and the in and out points; nothing when json is not an export's manifest or names
    // none of the channels.
    static std::optional<SetState> StateOf(const QByteArray& json,
                                           const std::vector<ShownChannel>& channels);
    // The set opened from set_file, its cells given out, shows as the original did when it is an
    // export of which nothing is remembered yet: what the manifest says is laid over it and
    // remembered. True when it was.
    static bool Recognise(const QString& set_file, const ShownChannels& channels,
                          SetMemory& memory);
};
