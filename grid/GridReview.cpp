#include "GridReview.h"

#include "FrameCount.h"
#include "ScreenGrid.h"

#include <algorithm>

std::optional<GridReview::Step> GridReview::StepFrames(int frames, bool repeat) {
    if (!Grid.HasCells() || (repeat && !Grid.AllShown()))
        return std::nullopt;
    const double g = Grid.GetPlayPos();
    // The frames followed are the counted cell's own, on its channel's time; past its first or
    // last picture, those of the first other cell whose channel shows g and has a picture
    // beyond, so that steps count only pictures there are. An enlarged cell's alone.
    const unsigned counted = Grid.GetCountedCell();
    const auto cells = static_cast<unsigned>(Grid.GetCells().size());
    std::optional<double> target;
    for (unsigned k = 0; k <= cells && !target; ++k) {
        const unsigned cell = k == 0 ? counted : k - 1;
        if (k > 0 && (cell == counted || Grid.GetEnlargedCell() || !Grid.ShowsPictureAt(cell, g)))
            continue;
        target = TargetIn(cell, g, frames);
        if (target)
            target = Grid.GetGridOffsets().gridTime(cell, *target);
    }
    if (!target)
        return std::nullopt;
    Grid.StepTo(*target);
    const std::optional<Step> here = Here();
    return Step{*target, here ? here->frame : 0};
}

std::optional<double> GridReview::TargetIn(unsigned cell, double g, int frames) const {
    const double rate_hz = Grid.GetFrameRate(cell);
    const double first_s = Grid.GetFirstPicture(cell);
    const GridOffsets& offsets = Grid.GetGridOffsets();
    const std::optional<double> target = stepping::stepTarget(
        offsets.channelTime(cell, g), frames, rate_hz, first_s, offsets.channelDuration(cell));
    if (!target || stepping::frameAt(*target, rate_hz, first_s) > LastFrameOf(cell))
        return std::nullopt;
    return target;
}

std::optional<GridReview::Step> GridReview::Here() const {
    if (!Grid.HasCells())
        return std::nullopt;
    const double position_s = Grid.GetPlayPos();
    const unsigned cell = Grid.GetCountedCell();
    return Step{position_s, stepping::frameAt(Grid.GetGridOffsets().channelTime(cell, position_s),
                                              Grid.GetFrameRate(cell), Grid.GetFirstPicture(cell))};
}

std::optional<long> GridReview::LastFrame() const {
    if (!Grid.HasCells())
        return std::nullopt;
    return LastFrameOf(Grid.GetCountedCell());
}

long GridReview::LastFrameOf(unsigned cell) const {
    const double rate_hz = Grid.GetFrameRate(cell) > 0.0 ? Grid.GetFrameRate(cell) : 25.0;
    return stepping::frameAt(Grid.GetGridOffsets().channelDuration(cell) - 0.5 / rate_hz, rate_hz,
                             Grid.GetFirstPicture(cell));
}

double GridReview::SpeedAfter(double speed, int steps) {
    const auto above = std::upper_bound(kSpeeds.begin(), kSpeeds.end(), speed);
    const auto rung = above == kSpeeds.begin() ? 0 : (above - kSpeeds.begin()) - 1;
    const auto last = static_cast<std::ptrdiff_t>(kSpeeds.size()) - 1;
    return kSpeeds[static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(rung + steps, 0, last))];
}

std::optional<double> GridReview::ChangeSpeed(int steps) {
    const double speed = SpeedAfter(Grid.GetSpeed(), steps);
    if (!Grid.HasCells() || speed == Grid.GetSpeed())
        return std::nullopt;
    Grid.SetSpeed(speed);
    return speed;
}

std::optional<double> GridReview::ResetSpeed() {
    if (!Grid.HasCells() || Grid.GetSpeed() == 1.0)
        return std::nullopt;
    Grid.SetSpeed(1.0);
    return 1.0;
}
