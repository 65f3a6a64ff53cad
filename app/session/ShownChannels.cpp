#include "ShownChannels.h"

#include "ScreenGrid.h"
#include "VideoSet.h"

#include <algorithm>

namespace {

QString FullName(const VideoChannel& channel) {
    const QString name = QString::fromStdString(channel.Name);
    // A channel opened where it lies has its own file as its source: its name says enough.
    if (channel.Source.empty() || channel.Source == channel.FileName)
        return name;
    const QString source = QString::fromStdString(channel.Source);
    const qsizetype cut = std::max(source.lastIndexOf('/'), source.lastIndexOf('\\'));
    return source.left(cut + 1) + QString::fromStdString(ChannelName(channel.Source));
}

} // namespace

std::size_t ShownChannels::Count() const {
    return std::min(Grid.GetCells().size(), Set.Channels.size());
}

std::optional<ShownChannel> ShownChannels::Of(unsigned cell) const {
    if (cell >= Count())
        return std::nullopt;
    const VideoChannel& channel = Set.Channels[cell];
    return ShownChannel{cell,
                        QString::fromStdString(channel.Name),
                        FullName(channel),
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
