/*
 * Changes the grid's channel offsets by key, through a dialog, or from a list made elsewhere.
 * Nudge and Edit each build a full list in seconds and pass it to Apply, where the grid is
 * written, the message shown and Changed emitted. Milliseconds are used just for the exchange with
 * the dialog.
 */
#include "ChannelOffsets.h"

#include "CommandRouter.h"
#include "OffsetsDialog.h"
#include "OnScreenMessage.h"
#include "ScreenGrid.h"
#include "ShownChannels.h"

#include <algorithm>
#include <utility>

ChannelOffsets::ChannelOffsets(ScreenGrid& grid, const ShownChannels& channels,
                               OnScreenMessage& message, QWidget& window)
    : Grid(grid), Channels(channels), Message(message), Window(window) {}

void ChannelOffsets::Bind(CommandRouter& router) {
    const struct {
        KeyAction action;
        int steps;
        bool coarse;
    } nudges[] = {{KeyAction::ChannelLater, 1, false},
                  {KeyAction::ChannelEarlier, -1, false},
                  {KeyAction::ChannelMuchLater, 1, true},
                  {KeyAction::ChannelMuchEarlier, -1, true}};
    // Each handler copies its nudge, because the array is gone once Bind returns.
    for (const auto& nudge : nudges)
        router.Bind(nudge.action, [this, nudge](const auto& call) {
            Nudge(call.cell, nudge.steps, nudge.coarse);
        });
    router.Bind(KeyAction::ChannelOffsets, [this](const auto&) { Edit(); });
}

QString ChannelOffsets::Text(double offset_s) {
    return QString::asprintf("%+.3f s", offset_s);
}

void ChannelOffsets::Nudge(unsigned cell, int steps, bool coarse) {
    const std::optional<ShownChannel> channel = Channels.Of(cell);
    if (!channel)
        return;
    const double rate_hz = channel->frame_rate_hz;
    // One step is 0.02 s at 50 frames a second, 0.04 s when the rate is unknown, and 0.1 s when
    // coarse.
    const double step_s = coarse ? kCoarseStep_s : rate_hz > 0.0 ? 1.0 / rate_hz : kUnknownFrame_s;
    std::vector<double> offsets_s = Grid.GetOffsets();
    // The grid may give fewer offsets than it has cells; the missing ones count as 0 and make the
    // index below valid.
    offsets_s.resize(Grid.GetCells().size(), 0.0);
    offsets_s[cell] = std::clamp(offsets_s[cell] + steps * step_s, -kLimit_s, kLimit_s);
    // Name and offset go in through one arg call, so a "%3" inside a channel's name is not taken
    // for a place to fill.
    const QString said =
        QString("Cell %1 %2: offset %3").arg(cell + 1).arg(channel->name, Text(offsets_s[cell]));
    Apply(std::move(offsets_s), said);
}

void ChannelOffsets::Edit() {
    const std::vector<ShownChannel> channels = Channels.All();
    if (channels.empty())
        return;
    std::vector<QString> names;
    std::vector<double> offsets_ms;
    for (const ShownChannel& channel : channels) {
        names.push_back(channel.name);
        offsets_ms.push_back(channel.offset_s * 1000.0);
    }
    OffsetsDialog dialog(names, offsets_ms, &Window);
    // The cells can change while the dialog is open, and the typed list would then no longer fit
    // them.
    if (dialog.exec() != QDialog::Accepted || Grid.GetCells().size() != channels.size())
        return;
    std::vector<double> offsets_s;
    for (const double offset_ms : dialog.Offsets_ms())
        offsets_s.push_back(offset_ms / 1000.0);
    const bool none = std::all_of(offsets_s.begin(), offsets_s.end(),
                                  [](double offset_s) { return offset_s == 0.0; });
    Apply(std::move(offsets_s), none ? QString("Offsets reset") : QString("Offsets set"));
}

void ChannelOffsets::Apply(std::vector<double> offsets_s, const QString& said) {
    const std::vector<double> before = Grid.GetOffsets();
    Grid.SetOffsets(std::move(offsets_s));
    Message.Show(said);
    // Compares what the grid holds before and after, so a call that leaves the offsets as they
    // were shows its message without emitting Changed.
    if (Grid.GetOffsets() != before)
        emit Changed();
}
