#include "ShownChannels.h"

#include "ScreenGrid.h"
#include "VideoSet.h"

#include <algorithm>

std::size_t ShownChannels::Count() const {
    return std::min(Grid.GetCells().size(), Set.Channels.size());
}

std::optional<ShownChannel> ShownChannels::Of(unsigned cell) const {
    if (cell >= Count())
        return std::nullopt;
    const VideoChannel& channel = Set.Channels[cell];
    return ShownChannel{cell,
                        QString::fromStdString(ChannelName(channel.FileName)),
                        channel.FileName,
                        channel.Source,
                        channel.FrameRate_hz,
                        channel.Rotation_deg,
                        channel.FirstPicture_s,
                        channel.Duration,
                        Grid.GetOffset(cell),
                        Grid.GetGridOffsets().start(cell)};
}

std::vector<ShownChannel> ShownChannels::All() const {
    std::vector<ShownChannel> channels;
    for (unsigned cell = 0; cell < Count(); ++cell)
        channels.push_back(*Of(cell));
    return channels;
}
