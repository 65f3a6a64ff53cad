// What a snapshot of a set's cells holds: each channel's picture as decoded, never the screen,
// with what identifies it, and the whole grid. A plain value, copied freely.
#pragma once

#include <QImage>
#include <QString>
#include <cstdint>
#include <vector>

struct SnapshotPicture {
    QImage image;            // at the channel's own resolution; not null
    QString channel;         // the channel's name, as its cell's label shows it
    QString source_file;     // its .wmv file, or its entry's name in the set's archive (NativeName)
    double time_s = 0.0;     // the picture's media time
    std::int64_t frame = -1; // the picture's frame number, from 0; -1 when not known
    int rotation_deg = 0;    // the clockwise turn (0, 90, 180, 270) applied to show it upright
};

// A channel of the set with no picture at the snapshot's instant (it has ended, or not started, or
// none could be decoded; its cell shows black): the manifest names it, so that it says what every
// channel showed.
struct SnapshotAbsence {
    QString channel;     // as for SnapshotPicture
    QString source_file; // likewise
};

struct Snapshot {
    QString set_file;    // the set's own file or folder, as opened (NativeName: its bytes kept)
    double time_s = 0.0; // the set's time, which names the grid picture and the manifest
    std::vector<SnapshotPicture> channels;
    std::vector<SnapshotAbsence> without_picture;
    QImage grid; // the whole grid, its cells made of the pictures above; null when none
};
