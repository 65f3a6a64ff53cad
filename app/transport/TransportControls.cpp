#include "TransportControls.h"

#include "CommandRouter.h"
#include "GoToDialog.h"
#include "Logger.h"
#include "MediaPlayer.h"
#include "OnScreenMessage.h"
#include "ScreenGrid.h"
#include "TimeEntry.h"

#include <cmath>

namespace {

constexpr double kShortJump_s = 5.0;

} // namespace

TransportControls::TransportControls(ScreenGrid& grid, OnScreenMessage& message, QWidget& window)
    : Grid(grid), Message(message), Window(window), Review(grid) {}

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

void TransportControls::ShortJump(double jump_s) {
    // Unlike the strip's 30-second jumps, which do what its buttons do, nothing to say without
    // a set.
    if (!Grid.HasCells())
        return;
    const double target = SkipSeconds(jump_s);
    Message.Show(QString("%1%2 s \u2192 %3")
                     .arg(jump_s < 0 ? QString("\u2212") : QString("+"))
                     .arg(std::abs(jump_s))
                     .arg(TimeEntry::Format(target, false)));
}

void TransportControls::GoToTime() {
    if (!Grid.HasCells())
        return;
    // Frame numbers count from the main cell's first picture, where it lies on the grid's clock.
    GoToDialog dialog(Grid.GetDuration(), Grid.GetMainFrameRate(),
                      Grid.GetGridOffsets().start(Grid.GetMainIndex()) + Grid.GetMainFirstPicture(),
                      &Window);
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
    Message.Show(QString("Speed %1\u00d7%2")
                     .arg(QString::number(*speed), MediaPlayer::soundPlaysAt(*speed)
                                                       ? QString()
                                                       : QString(" \u00b7 no sound")));
}

void TransportControls::LogHeldSteps() {
    if (HeldSteps == 0)
        return;
    LogMessage("Held step: %d more frames %s", HeldSteps, LastHeldStep.toStdString().c_str());
    HeldSteps = 0;
}

void TransportControls::StepFrames(int frames, bool repeat) {
    const std::optional<GridReview::Step> step = Review.StepFrames(frames, repeat);
    if (!step)
        return;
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
