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
    // By the pictures' own stamps, so that a frame rate that varies is followed too.
    const GridOffsets& offsets = Grid.GetGridOffsets();
    const double from_s = offsets.channelTime(cell, g);
    const stepping::StampedStep stamped =
        Grid.GetCells()[cell].Player->stepByStamps(from_s, frames);
    const std::optional<stepping::Frame> landing =
        stepping::stepFrom(stamped, from_s, frames, Grid.GetFrameRate(cell),
                           Grid.GetFirstPicture(cell), offsets.channelDuration(cell));
    // The stamps know the last picture; the frame rate knows it only from the length.
    if (!landing || (!stamped.known && landing->number > LastFrameOf(cell)))
        return std::nullopt;
    return landing->start_s;
}

std::optional<double> GridReview::FrameTime(long frame) const {
    if (!Grid.HasCells())
        return std::nullopt;
    const unsigned cell = Grid.GetCountedCell();
    std::optional<double> start_s = Grid.GetCells()[cell].Player->frameStart(frame);
    if (!start_s && Grid.GetFrameRate(cell) > 0.0)
        start_s = Grid.GetFirstPicture(cell) + static_cast<double>(frame) / Grid.GetFrameRate(cell);
    if (!start_s)
        return std::nullopt;
    return Grid.GetGridOffsets().gridTime(cell, *start_s);
}

std::optional<long> GridReview::FrameOn(unsigned cell, double channel_s) const {
    const stepping::StampedStep stamped = Grid.GetCells()[cell].Player->stepByStamps(channel_s, 0);
    if (stamped.known && stamped.landing)
        return stamped.landing->number;
    return std::nullopt;
}

std::optional<GridReview::Step> GridReview::Here() const {
    if (!Grid.HasCells())
        return std::nullopt;
    const double position_s = Grid.GetPlayPos();
    const unsigned cell = Grid.GetCountedCell();
    const double channel_s = Grid.GetGridOffsets().channelTime(cell, position_s);
    return Step{position_s, FrameOn(cell, channel_s)
                                .value_or(stepping::frameAt(channel_s, Grid.GetFrameRate(cell),
                                                            Grid.GetFirstPicture(cell)))};
}

std::optional<long> GridReview::LastFrame() const {
    if (!Grid.HasCells())
        return std::nullopt;
    return LastFrameOf(Grid.GetCountedCell());
}

long GridReview::LastFrameOf(unsigned cell) const {
    const double duration_s = Grid.GetGridOffsets().channelDuration(cell);
    // Once every stamp is known, the picture on show at the end is the last one.
    if (Grid.GetCells()[cell].Player->stepByStamps(duration_s, 1).known)
        if (const std::optional<long> last = FrameOn(cell, duration_s))
            return *last;
    const double rate_hz = Grid.GetFrameRate(cell) > 0.0 ? Grid.GetFrameRate(cell) : 25.0;
    return stepping::frameAt(duration_s - 0.5 / rate_hz, rate_hz, Grid.GetFirstPicture(cell));
}

double GridReview::SpeedAfter(double speed, int steps) {
    // Finds the highest rung not above speed, which needs kSpeeds in ascending order. On rungs 1,
    // 2, 4, a speed of 3 counts as 2, and one step up gives 4.
    const auto above = std::upper_bound(kSpeeds.begin(), kSpeeds.end(), speed);
    const auto rung = above == kSpeeds.begin() ? 0 : (above - kSpeeds.begin()) - 1;
    const auto last = static_cast<std::ptrdiff_t>(kSpeeds.size()) - 1;
    return kSpeeds[static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(rung + steps, 0, last))];
}

std::optional<double> GridReview::ChangeSpeed(int steps) {
    const double speed = SpeedAfter(Grid.GetSpeed(), steps);
    // At either end the clamp returns the same rung, which counts as no change.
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
