/*
 * Sets up a shown window holding a laid-out grid over one set of channels, and sums the playback
 * counters of the grid's cells.
 */
#include "BenchGrid.h"

#include "MediaGridPlayer.h"

#include <algorithm>

BenchGrid::BenchGrid(const VideoChannel& channel, int channels)
    : BenchGrid(std::vector<VideoChannel>(static_cast<std::size_t>(channels), channel)) {}

BenchGrid::BenchGrid(const std::vector<VideoChannel>& channels) {
    window_.resize(673, 410);
    window_.show();
    set_.Channels = channels;
    for (const VideoChannel& channel : channels)
        set_.MaxDuration = std::max(set_.MaxDuration, channel.Duration);
    // The first channel stands for the size of all; an empty list gives 0 x 0, as front() needs an
    // element.
    set_.MaxWidth = channels.empty() ? 0 : channels.front().Width;
    set_.MaxHeight = channels.empty() ? 0 : channels.front().Height;
    set_.NameChannels();
    grid_.SetVideoSet(&set_);
    grid_.SetParentPanel(&window_);
    grid_.CreateCells();
    grid_.Render();
}

PlaybackStatistics BenchGrid::statistics() const {
    PlaybackStatistics sum;
    for (const ScreenCell& cell : grid_.GetCells()) {
        // The cast is unchecked: it relies on every cell's player being a MediaGridPlayer.
        const PlaybackStatistics one =
            static_cast<MediaGridPlayer&>(*cell.Player).mediaPlayer().statistics();
        sum.pictures_presented += one.pictures_presented;
        sum.video_frames_dropped += one.video_frames_dropped;
        sum.video_frames_decoded += one.video_frames_decoded;
    }
    return sum;
}
