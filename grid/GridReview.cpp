#include "GridReview.h"

#include "FrameCount.h"
#include "ScreenGrid.h"

#include <algorithm>

std::optional<GridReview::Step> GridReview::StepFrames(int frames, bool repeat) {
    if (!Grid.HasCells() || (repeat && !Grid.AllShown()))
        return std::nullopt;
    const double rate_hz = Grid.GetMainFrameRate();
    // The frames followed are the main play cell's own, on its channel's time.
    const GridOffsets& offsets = Grid.GetGridOffsets();
    const unsigned main = Grid.GetMainIndex();
    const double first_s = Grid.GetMainFirstPicture();
    const std::optional<double> target =
        stepping::stepTarget(offsets.channelTime(main, Grid.GetPlayPos()), frames, rate_hz, first_s,
                             Grid.GetMainDuration());
    const long frame = target ? stepping::frameAt(*target, rate_hz, first_s) : 0;
    if (!target || frame > LastFrame())
        return std::nullopt;
    const double position_s = offsets.gridTime(main, *target);
    Grid.StepTo(position_s);
    return Step{position_s, frame};
}

std::optional<GridReview::Step> GridReview::Here() const {
    if (!Grid.HasCells())
        return std::nullopt;
    const double position_s = Grid.GetPlayPos();
    return Step{position_s, stepping::frameAt(
                                Grid.GetGridOffsets().channelTime(Grid.GetMainIndex(), position_s),
                                Grid.GetMainFrameRate(), Grid.GetMainFirstPicture())};
}

std::optional<long> GridReview::LastFrame() const {
    if (!Grid.HasCells())
        return std::nullopt;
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
