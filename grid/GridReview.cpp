#include "GridReview.h"

#include "ScreenGrid.h"
#include "StepRules.h"

std::optional<GridReview::Step> GridReview::StepFrames(int frames, bool repeat) {
    if (!Grid.HasCells() || (repeat && !Grid.AllShown()))
        return std::nullopt;
    const double rate_hz = Grid.GetMainFrameRate();
    const std::optional<double> target =
        stepping::stepTarget(Grid.GetPlayPos(), frames, rate_hz, Grid.GetMainDuration());
    if (!target)
        return std::nullopt;
    Grid.StepTo(*target);
    return Step{*target, stepping::frameAt(*target, rate_hz)};
}
