#include "TransportControls.h"

#include "CommandRouter.h"
#include "GoToDialog.h"
#include "Logger.h"
#include "MediaPlayer.h"
#include "OnScreenMessage.h"
#include "ScreenGrid.h"
#include "ShownChannels.h"
#include "StateTexts.h"
#include "TimeEntry.h"

#include <cmath>

namespace {

constexpr double kShortJump_s = 5.0;

} // namespace

TransportControls::TransportControls(ScreenGrid& grid, const ShownChannels& channels,
                                     OnScreenMessage& message, QWidget& window)
    : Grid(grid), Channels(channels), Message(message), Window(window), Review(grid) {}

void TransportControls::Bind(CommandRouter& router) {
    router.Bind(KeyAction::ShortJumpBack, [this](const auto&) { ShortJump(-kShortJump_s); });
    router.Bind(KeyAction::ShortJumpForward, [this](const auto&) { ShortJump(kShortJump_s); });
    router.Bind(KeyAction::GoToTime, [this](const auto&) { GoToTime(); });
    router.Bind(KeyAction::StepBack, [this](const auto& call) { StepFrames(-1, call.repeat); });
    router.Bind(KeyAction::StepForward, [this](const auto& call) { StepFrames(1, call.repeat); });
    router.BindRelease(KeyAction::StepBack, [this] { LogHeldSteps(); });
    router.BindRelease(KeyAction::StepForward, [this] { LogHeldSteps(); });
    router.Bind(KeyAction::SlowDown, [this](const auto&) { ShowSpeed(Review.ChangeSpeed(-1)); });
    router.Bind(KeyAction::SpeedUp, [this](const auto&) { ShowSpeed(Review.ChangeSpeed(1)); });
    router.Bind(KeyAction::NormalSpeed, [this](const auto&) { ShowSpeed(Review.ResetSpeed()); });
}

double TransportControls::SkipSeconds(double jump_s) {
    double target = Grid.GetPlayPos() + jump_s;
    if (!(target >= 0.0)) // also when it is not a number
        target = 0.0;
    if (!(Grid.GetDuration() > target))
        target = Grid.GetDuration();
    Grid.SetPlayPos(target);
    return target;
}

double TransportControls::Jump(double jump_s) {
    // The strip's jumps go to 0 without a set, as its buttons always did; nothing to say then.
    const double target = SkipSeconds(jump_s);
    if (Grid.HasCells())
        Message.Show(QString("%1%2 s \u2192 %3")
                         .arg(jump_s < 0 ? QString("\u2212") : QString("+"))
                         .arg(std::abs(jump_s))
                         .arg(TimeEntry::Format(target, false)));
    return target;
}

void TransportControls::ShortJump(double jump_s) {
    if (Grid.HasCells())
        Jump(jump_s);
}

void TransportControls::PlayPause() {
    Grid.PlayPause();
    if (!Grid.HasCells())
        return;
    if (Grid.GetState() == GridState::Paused)
        Message.Show("Paused at " + TimeEntry::Format(Grid.GetPlayPos()));
    else if (Grid.GetState() == GridState::Stopped)
        // Played from the very end: nothing moved, and "Playing" would stand beside a stopped
        // strip.
        Message.Show("Stopped at the end");
    else
        Message.Show("Playing");
}

void TransportControls::Stop() {
    Grid.Stop();
    if (Grid.HasCells())
        Message.Show("Stopped");
}

void TransportControls::MoveTo(double seconds) {
    Grid.SetPlayPos(seconds);
    if (Grid.HasCells())
        Message.Show("Go to " + TimeEntry::Format(seconds));
}

void TransportControls::GoToTime() {
    if (!Grid.HasCells())
        return;
    // Frame numbers count from the counted cell's first picture, where it lies on the grid's
    // clock.
    const unsigned counted = Grid.GetCountedCell();
    // Named as the messages name it, so that two channels of one short name are told apart.
    const std::optional<ShownChannel> channel = Channels.Of(counted);
    GoToDialog dialog(Grid.GetDuration(), Grid.GetFrameRate(counted),
                      Grid.GetGridOffsets().start(counted) + Grid.GetFirstPicture(counted),
                      Review.LastFrame(), channel ? channel->full_name : QString(), &Window);
    if (dialog.exec() != QDialog::Accepted || !dialog.Seconds())
        return;
    // A frame lies where its own stamp puts it, whatever the frame rate does.
    const double target_s = dialog.Frame()
                                ? Review.FrameTime(*dialog.Frame()).value_or(*dialog.Seconds())
                                : *dialog.Seconds();
    const QString text = "Go to " + TimeEntry::Format(target_s);
    LogText(text.toStdString());
    Grid.SetPlayPos(target_s);
    Message.Show(text);
}

void TransportControls::ShowSpeed(std::optional<double> speed) {
    if (!speed)
        return;
    Message.Show(statetext::Speed(*speed) +
                 (MediaPlayer::soundPlaysAt(*speed) ? QString() : QString(" \u00b7 no sound")));
}

void TransportControls::LogHeldSteps() {
    if (HeldSteps == 0)
        return;
    LogMessage("Held step: %d more frames %s", HeldSteps, LastHeldStep.toStdString().c_str());
    HeldSteps = 0;
}

void TransportControls::ShowEnd(int frames) {
    const std::optional<GridReview::Step> here = Review.Here();
    if (!here)
        return;
    Message.Show(QString("%1 %2 \u00b7 frame %3 \u00b7 the %4 picture")
                     .arg(frames < 0 ? QString("\u25c0") : QString("\u25b6"),
                          TimeEntry::Format(here->position_s))
                     .arg(here->frame)
                     .arg(frames < 0 ? "first" : "last"));
}

void TransportControls::StepFrames(int frames, bool repeat) {
    const std::optional<GridReview::Step> step = Review.StepFrames(frames, repeat);
    if (!step) {
        // A repeat that came before the last step was shown waits; otherwise the grid stands on
        // the first or the last picture, and says so rather than nothing.
        if (!(repeat && !Grid.AllShown()))
            ShowEnd(frames);
        return;
    }
    const QString where = TimeEntry::Format(step->position_s);
    // A held key writes one line for its repeats once it is let go: the log is small.
    if (repeat) {
        ++HeldSteps;
        LastHeldStep = QString("%1 to %2, frame %3")
                           .arg(frames < 0 ? "back" : "forward", where)
                           .arg(step->frame);
    } else {
        LogHeldSteps();
        LogMessage("Step to %s, frame %ld", where.toStdString().c_str(), step->frame);
    }
    Message.Show(QString("%1 %2 \u00b7 frame %3")
                     .arg(frames < 0 ? QString("\u25c0") : QString("\u25b6"), where)
                     .arg(step->frame));
}
