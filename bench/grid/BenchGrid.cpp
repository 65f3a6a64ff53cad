#include "BenchGrid.h"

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
