// What the viewer remembers of one video set between sessions: how the channels are shifted
// against each other, the user's marks and in and out points, where playback was and how the grid
// looked. A plain
// value, copied freely; not thread-safe.
#pragma once

#include "MarkList.h"

#include <QString>
#include <cstdint>
#include <map>
#include <optional>

// How far one cell is zoomed in, and on which point of its picture.
struct CellZoom {
    double zoom = 1.0;     // 1 shows the whole picture
    double centre_x = 0.5; // fractions of the picture's width and height, 0 to 1
    double centre_y = 0.5;

    bool operator==(const CellZoom&) const = default;
};

// The range to export, on the grid's clock: its in and out points, each set on its own.
struct InOut {
    std::optional<double> in_s;
    std::optional<double> out_s;

    bool operator==(const InOut&) const = default;
};

struct SetState {
    // By channel name (its file name without ".wmv"): how much later the channel is shown on the
    // grid's clock, in milliseconds; channels not shifted have no entry.
    std::map<QString, std::int64_t> offsets_ms;
    MarkList marks;
    double last_position_s = 0.0; // grid time
    double speed = 1.0;           // 1 is normal speed
    std::optional<int> enlarged_cell;
    std::optional<int> audible_cell;
    bool labels_shown = true;
    std::map<int, CellZoom> zooms; // by cell index; cells shown whole have no entry
    InOut in_out;

    // The channel's offset, 0 when it has none.
    std::int64_t OffsetMs(const QString& channel) const;
    // Sets the channel's offset; 0 removes its entry, so that equal states compare equal.
    void SetOffsetMs(const QString& channel, std::int64_t offset_ms);

    bool operator==(const SetState&) const = default;
};
