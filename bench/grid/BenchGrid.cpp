/*
 * Assembles a grid ready for playing, with the window and the set filled in before the grid is
 * given pointers to them and creates its cells, and sums the counters of its players.
 */
#include "BenchGrid.h"

#include "MediaGridPlayer.h"

BenchGrid::BenchGrid(const VideoChannel& channel, int channels) {
    window_.resize(673, 410);
    window_.show();
    set_.Channels.assign(static_cast<std::size_t>(channels), channel);
    set_.MaxDuration = channel.Duration;
    set_.MaxWidth = channel.Width;
    set_.MaxHeight = channel.Height;
    grid_.SetVideoSet(&set_);
    grid_.SetParentPanel(&window_);
    grid_.CreateCells();
    grid_.Render();
}

PlaybackStatistics BenchGrid::statistics() const {
    PlaybackStatistics sum;
    for (const ScreenCell& cell : grid_.GetCells()) {
        // The cast is unchecked: it relies on each cell's player being a MediaGridPlayer.
        const PlaybackStatistics one =
            static_cast<MediaGridPlayer&>(*cell.Player).mediaPlayer().statistics();
        sum.pictures_presented += one.pictures_presented;
        sum.video_frames_dropped += one.video_frames_dropped;
        sum.video_frames_decoded += one.video_frames_decoded;
    }
    return sum;
}
