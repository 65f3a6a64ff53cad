/*
 * Moves a set's viewing state between the live grid and the disk. Capture reads the grid, Apply
 * writes to it, and Keep hands a state to the writer when it differs from Handed. Recall begins
 * the cycle for a set that has just opened, Tick repeats Keep on a timer, and failed writes come
 * back through TellFailures. Capture does not supply marks or in and out points, so code that
 * replaces State has to carry them across itself.
 */
#include "SetMemory.h"

#include "CellView.h"
#include "GridReview.h"
#include "SafeText.h"
#include "ScreenGrid.h"
#include "SetIdentity.h"
#include "ShownChannels.h"

#include <cmath>

SetMemory::SetMemory(ScreenGrid& grid, const ShownChannels& channels,
                     std::function<CellView*(unsigned)> video_of, const QString& data_folder,
                     Say say, SetStateWriter::Write write)
    : Grid(grid), Channels(channels), VideoOf(std::move(video_of)), Tell(std::move(say)),
      Store(data_folder),
      Writer(write ? std::move(write) : [this](const QString& identity, const SetState& state) {
          // This lambda holds `this`, so the object has to stay where it was made for as long as
          // the writer can call it.
          return Store.Save(identity, state);
      }) {}

std::optional<double> SetMemory::Recall(const QString& set_file, const QStringList& files) {
    // The previous set's State is dropped without being written, so its last changes need a Keep
    // before this call.
    Identity.clear();
    State = SetState();
    Handed.reset();
    SinceKept_ms = 0;
    Recalled = false;
    // What was kept of the set shown before, which may be this one, is read back whole.
    Flush();
    const SetIdentity::Result identity = SetIdentity::OfFiles(files);
    if (identity.identity.isEmpty()) {
        SafeText::Log("Not remembering " + set_file + ": " + identity.error);
        return std::nullopt;
    }
    Identity = identity.identity;
    const std::optional<SetState> remembered = Store.Load(Identity);
    if (!remembered) {
        // The state as opened becomes the baseline, so the next Keep writes only if the set has
        // come to differ from it.
        State = Capture();
        Handed = State;
        return std::nullopt;
    }
    SafeText::Log("Recalled the state of " + set_file + " (" + Identity + ")");
    Recalled = true;
    Apply(*remembered);
    // Capturing after Apply records what the grid really took, such as a remembered cell number
    // that no longer exists being dropped. Handed gets the remembered state instead, so a
    // difference between the two is written by the next Keep.
    State = Capture();
    State.marks = remembered->marks;
    State.in_out = remembered->in_out;
    State.last_position_s = remembered->last_position_s;
    Handed = *remembered;
    // In a set of 60 s, a position of 0.4 s is not offered, 12 s is, and 60 s is not, because it
    // must lie before the end.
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
        // An empty Handed differs from any state, so after a failed write this test passes even
        // when nothing has changed.
        if (State != Handed) {
            Writer.Hand(Identity, State);
            Handed = State;
        }
    }
    SinceKept_ms = 0;
    if (leaving) {
        Identity.clear();
        State = SetState();
        Handed.reset();
    }
}

void SetMemory::Flush() {
    Writer.Flush();
    TellFailures();
}

bool SetMemory::Seed(const SetState& seed) {
    if (Recalled)
        return false;
    // Starting from a capture leaves speed, zooms and cells as they are while the seed's offsets
    // go in. Keep writes only for a set with an identity; without one the seed still takes effect
    // on screen.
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
    TellFailures();
    // Each Keep zeroes this count, whoever calls it: after one made 20 s in, the next timed one is
    // due 30 s later.
    SinceKept_ms += elapsed_ms;
    if (SinceKept_ms >= kKeepInterval_ms)
        Keep();
}

void SetMemory::TellFailures() {
    for (const SetStateWriter::Failure& failure : Writer.TakeFailures()) {
        const QString text = "Could not remember the set's state: " + failure.error;
        SafeText::Log(text);
        Tell(text);
        // The file may hold less than was handed: the next Keep writes it again.
        if (failure.identity == Identity)
            Handed.reset();
    }
}

QString SetMemory::Forget() {
    if (!Remembering())
        return {};
    // A write still under way would bring the file back.
    Flush();
    const QString error = Store.Forget(Identity);
    if (!error.isEmpty())
        return error;
    SafeText::Log("Forgot the state of set " + Identity);
    // With no identity, later Keeps and Ticks cannot write the file again. State is left alone, so
    // the marks on show stay. After a failed removal the identity remains and remembering goes on.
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
        // Stored by channel name in whole milliseconds, 0.04 s as 40, so Apply can find an offset
        // again when the channels come in another order.
        state.SetOffsetMs(channel.name, std::llround(channel.offset_s * 1000.0));
        if (const CellView* video = VideoOf(channel.cell); video && video->zoom() > 1.0)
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
    // With four cells, 3 passes, while -1 and 4 become no cell.
    const auto cell_of = [&](std::optional<int> cell) -> std::optional<unsigned> {
        if (cell && *cell >= 0 && static_cast<unsigned>(*cell) < cells)
            return static_cast<unsigned>(*cell);
        return std::nullopt;
    };
    Grid.SetAudibleCell(cell_of(state.audible_cell));
    Grid.SetEnlargedCell(cell_of(state.enlarged_cell));
    for (const auto& [cell, zoom] : state.zooms)
        if (const std::optional<unsigned> shown = cell_of(cell))
            if (CellView* video = VideoOf(*shown))
                video->zoomOn(zoom.zoom, {zoom.centre_x, zoom.centre_y});
}
