#include "ShownChannels.h"

#include "ScreenGrid.h"
#include "VideoSet.h"

#include <algorithm>

namespace {

// Whether the channel was extracted from an archive: its source is then the entry's name.
bool FromArchive(const VideoChannel& channel) {
    return !channel.Source.empty() && channel.Source != channel.FileName;
}

// An archive entry's folders with its name as people read it, without its extension.
QString BareEntryName(const VideoChannel& channel) {
    const QString source = QString::fromStdString(channel.Source);
    const qsizetype cut = std::max(source.lastIndexOf('/'), source.lastIndexOf('\\'));
    return source.left(cut + 1) + QString::fromStdString(ChannelName(channel.Source));
}

QString FullName(const VideoChannel& channel, const std::vector<VideoChannel>& all) {
    // A channel opened where it lies has its own file as its source: its name says enough.
    if (!FromArchive(channel))
        return QString::fromStdString(channel.Name);
    // Another entry of that name in the same folder (cam.wmv beside cam.asf): the extension
    // tells them apart.
    const QString bare = BareEntryName(channel);
    const bool shared = std::any_of(all.begin(), all.end(), [&](const VideoChannel& other) {
        return &other != &channel && FromArchive(other) && BareEntryName(other) == bare;
    });
    return shared ? QString::fromStdString(channel.Source) : bare;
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
                        FullName(channel, Set.Channels),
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
