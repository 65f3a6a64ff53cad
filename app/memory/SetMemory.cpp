#include "SetMemory.h"

#include "GridReview.h"
#include "LogSafeText.h"
#include "Logger.h"
#include "ScreenGrid.h"
#include "SetIdentity.h"
#include "ShownChannels.h"
#include "VideoWidget.h"

#include <cmath>

namespace {

void Log(const QString& text) {
    LogText(LogSafeText(text.toStdString()));
}

} // namespace

SetMemory::SetMemory(ScreenGrid& grid, const ShownChannels& channels,
                     std::function<VideoWidget*(unsigned)> video_of, const QString& data_folder)
    : Grid(grid), Channels(channels), VideoOf(std::move(video_of)), Store(data_folder) {}

std::optional<double> SetMemory::Recall(const QString& set_file) {
    Identity.clear();
    State = SetState();
    Written = SetState();
    SinceKept_ms = 0;
    Recalled = false;
    const SetIdentity::Result identity = SetIdentity::Of(set_file);
    if (identity.identity.isEmpty()) {
        Log("Not remembering " + set_file + ": " + identity.error);
        return std::nullopt;
    }
    Identity = identity.identity;
    const std::optional<SetState> remembered = Store.Load(Identity);
    if (!remembered) {
        State = Capture();
        Written = State;
        return std::nullopt;
    }
    Log("Recalled the state of " + set_file + " (" + Identity + ")");
    Recalled = true;
    Apply(*remembered);
    State = Capture();
    State.marks = remembered->marks;
    State.in_out = remembered->in_out;
    State.last_position_s = remembered->last_position_s;
    Written = *remembered;
    if (remembered->last_position_s >= kOfferFrom_s &&
        remembered->last_position_s < Grid.GetDuration())
        return remembered->last_position_s;
    return std::nullopt;
}

void SetMemory::Keep(bool leaving) {
    if (Remembering()) {
        const SetState kept = State;
        State = Capture();
        State.marks = kept.marks;
        State.in_out = kept.in_out;
        if (State != Written) {
            const QString error = Store.Save(Identity, State);
            if (error.isEmpty())
                Written = State;
            else
                Log("Could not remember the set's state: " + error);
        }
    }
    SinceKept_ms = 0;
    if (leaving) {
        Identity.clear();
        State = SetState();
        Written = SetState();
    }
}

bool SetMemory::Seed(const SetState& seed) {
    if (Recalled)
        return false;
    SetState state = Capture();
    state.offsets_ms = seed.offsets_ms;
    Apply(state);
    State = Capture();
    State.marks = seed.marks;
    State.in_out = seed.in_out;
    Keep();
    return true;
}

void SetMemory::Tick(int elapsed_ms) {
    SinceKept_ms += elapsed_ms;
    if (SinceKept_ms >= kKeepInterval_ms)
        Keep();
}

QString SetMemory::Forget() {
    if (!Remembering())
        return {};
    const QString error = Store.Forget(Identity);
    if (!error.isEmpty())
        return error;
    Log("Forgot the state of set " + Identity);
    Identity.clear();
    return {};
}

SetState SetMemory::Capture() const {
    SetState state;
    state.last_position_s = Grid.GetPlayPos();
    state.speed = Grid.GetSpeed();
    if (const std::optional<unsigned> enlarged = Grid.GetEnlargedCell())
        state.enlarged_cell = static_cast<int>(*enlarged);
    if (const std::optional<unsigned> heard = Grid.GetAudibleCell())
        state.audible_cell = static_cast<int>(*heard);
    state.labels_shown = Grid.GetLabelsShown();
    for (const ShownChannel& channel : Channels.All()) {
        state.SetOffsetMs(channel.name, std::llround(channel.offset_s * 1000.0));
        if (const VideoWidget* video = VideoOf(channel.cell); video && video->zoom() > 1.0)
            state.zooms[static_cast<int>(channel.cell)] = {video->zoom(), video->zoomCentre().x(),
                                                           video->zoomCentre().y()};
    }
    return state;
}

void SetMemory::Apply(const SetState& state) {
    const unsigned cells = static_cast<unsigned>(Grid.GetCells().size());
    std::vector<double> offsets_s;
    for (const ShownChannel& channel : Channels.All())
        offsets_s.push_back(static_cast<double>(state.OffsetMs(channel.name)) / 1000.0);
    Grid.SetOffsets(offsets_s);
    Grid.SetSpeed(GridReview::SpeedAfter(state.speed, 0));
    Grid.SetLabelsShown(state.labels_shown);
    const auto cell_of = [&](std::optional<int> cell) -> std::optional<unsigned> {
        if (cell && *cell >= 0 && static_cast<unsigned>(*cell) < cells)
            return static_cast<unsigned>(*cell);
        return std::nullopt;
    };
    Grid.SetAudibleCell(cell_of(state.audible_cell));
    Grid.SetEnlargedCell(cell_of(state.enlarged_cell));
    for (const auto& [cell, zoom] : state.zooms)
        if (const std::optional<unsigned> shown = cell_of(cell))
            if (VideoWidget* video = VideoOf(*shown))
                video->zoomOn(zoom.zoom, {zoom.centre_x, zoom.centre_y});
}
