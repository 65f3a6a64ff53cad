// What the viewer remembers of the set on show: the set recognised by its content when it opens,
// the grid and its cells put back as they were (offsets, speed, enlarged cell, zooms, the cell
// heard, names shown) its marks and in and out points, and all of
// it with the last position written to the data
// folder, whole or not at all, when the user changes offsets or marks, every half minute when
// something changed, before another set opens and when the window closes. The writes are made on
// a thread of their own (SetStateWriter), so that a held offset key with 100,000 marks never
// waits for the disk: states handed while one is written gather into one. A write that fails is
// said on screen and logged. The set's own file is only ever read. UI thread only (not
// thread-safe).
#pragma once

#include "SetState.h"
#include "SetStateStore.h"
#include "SetStateWriter.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class ScreenGrid;
class ShownChannels;
class CellView;

class SetMemory {
public:
    // How often a changed state is written while a set is shown.
    static constexpr int kKeepInterval_ms = 30'000;
    // A last position this far in is offered to go back to.
    static constexpr double kOfferFrom_s = 1.0;

    // Says a text on screen.
    using Say = std::function<void(const QString&)>;

    // video_of: what a cell shows its pictures in, none for a cell out of range; write: how a state
    // is written on the writer's thread, none: with the memory's store.
    SetMemory(ScreenGrid& grid, const ShownChannels& channels,
              std::function<CellView*(unsigned)> video_of, const QString& data_folder, Say say,
              SetStateWriter::Write write = {});

    // A set was opened from set_file and its cells given out: recognises it by the content of
    // files (its archive or recording, or the recordings it was made of, in its order) and, when
    // something is remembered of it, puts the grid and its cells as they were. Returns the last
    // position when it is worth going back to.
    std::optional<double> Recall(const QString& set_file, const QStringList& files);
    // Has what the shown set stands at now written, when it changed, without waiting for it.
    // When `leaving`, nothing more is remembered, and no marks kept, until the next Recall.
    void Keep(bool leaving = false);
    // Returns once everything kept is written; the writes that failed are told.
    void Flush();
    // Called every elapsed_ms: tells the writes that failed, and keeps a changed state now and
    // then.
    void Tick(int elapsed_ms);
    // Removes what is remembered of the shown set, and remembers nothing more of it until it is
    // opened again; returns an error text, empty when done.
    QString Forget();
    // Whether a shown set is being remembered.
    bool Remembering() const { return !Identity.isEmpty(); }
    // The shown set's identity; empty while none is remembered.
    const QString& RememberedIdentity() const { return Identity; }

    // The shown set's marks; after changing them, MarksChanged keeps them at once.
    MarkList& Marks() { return State.marks; }
    void MarksChanged() { Keep(); }
    // The shown set's in and out points; after changing them, InOutChanged keeps them at once.
    InOut& Range() { return State.in_out; }
    void InOutChanged() { Keep(); }
    // When nothing was remembered of the set on show, it takes seed's offsets, marks and in and
    // out points (a set whose files say how it was shown), remembered at once; false otherwise.
    bool Seed(const SetState& seed);

private:
    // The grid and its cells as they stand, with the marks.
    SetState Capture() const;
    void Apply(const SetState& state);
    // Says on screen and logs each write that failed since the last call.
    void TellFailures();

    ScreenGrid& Grid;
    const ShownChannels& Channels;
    std::function<CellView*(unsigned)> VideoOf;
    Say Tell;
    SetStateStore Store;
    SetStateWriter Writer; // uses Store: made after it, and gone before it
    QString Identity;      // the shown set's; empty while none is remembered
    SetState State;        // as last captured, and the marks
    // As last handed to be written; none when what the file holds is not known, after a write
    // failed, so that the next Keep writes again.
    std::optional<SetState> Handed;
    int SinceKept_ms = 0;  // since the state was last looked at by Tick
    bool Recalled = false; // something was remembered of the set on show
};
