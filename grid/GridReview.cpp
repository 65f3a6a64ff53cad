#include "GridReview.h"

#include "FrameCount.h"
#include "ScreenGrid.h"

#include <algorithm>

std::optional<GridReview::Step> GridReview::StepFrames(int frames, bool repeat) {
    if (!Grid.HasCells() || (repeat && !Grid.AllShown()))
        return std::nullopt;
    // The frames followed are the main play cell's own, on its channel's time: by their stamps,
    // so a frame rate that varies is followed too.
    const GridOffsets& offsets = Grid.GetGridOffsets();
    const unsigned main = Grid.GetMainIndex();
    const double from_s = offsets.channelTime(main, Grid.GetPlayPos());
    const stepping::StampedStep stamped =
        Grid.GetCells()[main].Player->stepByStamps(from_s, frames);
    const std::optional<stepping::Frame> landing =
        stepping::stepFrom(stamped, from_s, frames, Grid.GetMainFrameRate(),
                           Grid.GetMainFirstPicture(), Grid.GetMainDuration());
    // The stamps know the last picture; the frame rate knows it only from the length.
    if (!landing || (!stamped.known && landing->number > LastFrame()))
        return std::nullopt;
    const double position_s = offsets.gridTime(main, landing->start_s);
    Grid.StepTo(position_s);
    return Step{position_s, landing->number};
}

std::optional<double> GridReview::FrameTime(long frame) const {
    if (!Grid.HasCells())
        return std::nullopt;
    const unsigned main = Grid.GetMainIndex();
    std::optional<double> start_s = Grid.GetCells()[main].Player->frameStart(frame);
    if (!start_s && Grid.GetMainFrameRate() > 0.0)
        start_s = Grid.GetMainFirstPicture() + static_cast<double>(frame) / Grid.GetMainFrameRate();
    if (!start_s)
        return std::nullopt;
    return Grid.GetGridOffsets().gridTime(main, *start_s);
}

std::optional<long> GridReview::FrameOn(double channel_s) const {
    const stepping::StampedStep stamped =
        Grid.GetCells()[Grid.GetMainIndex()].Player->stepByStamps(channel_s, 0);
    if (stamped.known && stamped.landing)
        return stamped.landing->number;
    return std::nullopt;
}

std::optional<GridReview::Step> GridReview::Here() const {
    if (!Grid.HasCells())
        return std::nullopt;
    const double position_s = Grid.GetPlayPos();
    const double channel_s = Grid.GetGridOffsets().channelTime(Grid.GetMainIndex(), position_s);
    return Step{position_s, FrameOn(channel_s).value_or(stepping::frameAt(
                                channel_s, Grid.GetMainFrameRate(), Grid.GetMainFirstPicture()))};
}

std::optional<long> GridReview::LastFrame() const {
    if (!Grid.HasCells())
        return std::nullopt;
    // Once every stamp is known, the picture on show at the end is the last one.
    if (Grid.GetCells()[Grid.GetMainIndex()].Player->stepByStamps(Grid.GetMainDuration(), 1).known)
        return FrameOn(Grid.GetMainDuration());
    const double rate_hz = Grid.GetMainFrameRate() > 0.0 ? Grid.GetMainFrameRate() : 25.0;
    return stepping::frameAt(Grid.GetMainDuration() - 0.5 / rate_hz, rate_hz,
                             Grid.GetMainFirstPicture());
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
