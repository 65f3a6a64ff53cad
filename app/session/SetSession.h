// The set on show and what works on it: the channels its cells show, what is remembered of it,
// The set on show and what works on it: the channels its cells show, what is remembered of it,
// the cell controls, snapshots, channel offsets, align by sound, marks, the range and its export,
// and where the channels move, made and destroyed in one order here; the offer to go back to where
// the set was last viewed, and forgetting it. UI thread only (not thread-safe).
#pragma once

#include "ShownChannels.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class ActivityControls;
class AlignBySound;
class CellControls;
class ChannelOffsets;
class CommandRouter;
class ExportControls;
class MarkControls;
class OnScreenMessage;
class RangeControls;
class QWidget;
class ScreenGrid;
class SetMemory;
class SnapshotSaver;
class SoundControls;
class TPlayerDisplay;
class VideoSet;

class SetSession {
public:
    // display: the strip, whose length and mark ticks follow the set; window: the boxes' parent;
    // data_folder: where what is remembered of sets is kept.
    SetSession(ScreenGrid& grid, const VideoSet& set, OnScreenMessage& message,
               TPlayerDisplay& display, QWidget& window, const QString& data_folder);
    ~SetSession();

    // Binds the commands on cells and on the set.
    void Bind(CommandRouter& router);

    // Another set is about to open: what the one on show stands at is remembered, and nothing
    // more of it is.
    void Leaving();
    // A set opened from set_file is on show, made of identity_files (SetMemory::Recall);
    // laid_out: its cells were given out, so that it is recognised, put back as it was remembered
    // and the last position offered.
    void Shown(const QString& set_file, const QStringList& identity_files, bool laid_out);
    // Once the set on show plays: offers to go back to where it was last viewed, when it was.
    void Offer();
    // Called every elapsed_ms.
    void Tick(int elapsed_ms);
    // The window closes: what the set on show stands at is remembered while the grid still
    // shows it.
    void Closing();

    const ShownChannels& Channels() const { return OnShow; }
    SetMemory* Memory() const { return Remembered.get(); }
    CellControls& CellKeys() const { return *Cells; }

private:
    void GoToLastViewed();
    void Forget();
    // The channels' offsets changed: the strip's length follows, and the set remembers them.
    void OffsetsChanged();

    ScreenGrid& Grid;
    OnScreenMessage& Message;
    TPlayerDisplay& Display;
    const ShownChannels OnShow;
    QString SetFile;                    // the set on show, as opened
    std::optional<double> LastViewed_s; // offered when the set on show opened
    // Made in this order and destroyed in the reverse one: each may use those made before it.
    std::unique_ptr<CellControls> Cells;        // enlarging, zoom, sound and labels of single cells
    std::unique_ptr<SetMemory> Remembered;      // what is remembered of the set on show
    std::unique_ptr<SnapshotSaver> Snapshots;   // the S and Ctrl+S keys
    std::unique_ptr<ChannelOffsets> Offsets;    // the offset keys and box
    std::unique_ptr<AlignBySound> Aligning;     // offsets proposed by the channels' sound
    std::unique_ptr<MarkControls> Marks;        // the mark keys and box
    std::unique_ptr<RangeControls> Range;       // the in and out points
    std::unique_ptr<ExportControls> Exports;    // exporting the range
    std::unique_ptr<ActivityControls> Activity; // the timeline, jumps to activity, previews
    std::unique_ptr<SoundControls> Sound;       // the volume and mute keys
};
