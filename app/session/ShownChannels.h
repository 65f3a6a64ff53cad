// The channels of the set on show as their cells show them: for each cell its channel's name,
// file, source, frame rate, turn, first picture and duration, with the cell's offset and where it
// starts on the grid's clock; the one place that pairs cell i with channel i. UI thread only (not
// thread-safe).
#pragma once

#include <QString>
#include <optional>
#include <string>
#include <vector>

class ScreenGrid;
class VideoSet;

struct ShownChannel {
    unsigned cell = 0;
    QString name; // for people, as the cell's label gives it
    // For messages: with the folders it lies in inside its archive ("front/cam"), so that
    // channels of one name in two folders are told apart; else as name.
    QString full_name;
    std::string file;           // the file its player reads, in the file system's encoding
    std::string source;         // where it comes from: the .wmv, or its entry in the set's archive
    double frame_rate_hz = 0.0; // 0 when not known
    int rotation_deg = 0;       // the clockwise turn that shows its pictures upright
    double first_picture_s = 0.0;
    double duration_s = 0.0;
    double offset_s = 0.0; // how much later it is shown than the others
    double start_s = 0.0;  // the grid time at which it shows its time 0
};

class ShownChannels {
public:
    ShownChannels(const ScreenGrid& grid, const VideoSet& set) : Grid(grid), Set(set) {}

    // How many cells show a channel.
    std::size_t Count() const;
    // None for a cell that shows no channel.
    std::optional<ShownChannel> Of(unsigned cell) const;
    std::vector<ShownChannel> All() const;

private:
    const ScreenGrid& Grid;
    const VideoSet& Set;
};
