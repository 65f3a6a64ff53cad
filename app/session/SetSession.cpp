/*
 * Builds the parts that work on the set on show, wires them to each other and passes each change
 * of set on to them in a fixed order. A set's life runs through Leaving, which stops work and
 * keeps its state, then Shown, which brings back the new set's state, then Offer and repeated Tick
 * calls; Closing ends the last one. The parts share the grid, the channels on show and the set's
 * memory, and several ask for the current file through a callback, so they follow SetFile without
 * being told.
 */
#include "SetSession.h"

#include "ActivityControls.h"
#include "AlignBySound.h"
#include "CellControls.h"
#include "ChannelOffsets.h"
#include "CommandRouter.h"
#include "ExportControls.h"
#include "ExportedSet.h"
#include "Logger.h"
#include "MarkControls.h"
#include "MediaTimeText.h"
#include "OnScreenMessage.h"
#include "RangeControls.h"
#include "ScreenGrid.h"
#include "SetMemory.h"
#include "SnapshotSaver.h"
#include "SoundControls.h"
#include "TPlayerDisplay.h"
#include "VideoWidget.h"
#include "WholeSeconds.h"

namespace {

// How long the offer to go back to the last position stays on screen.
constexpr int kOfferShown_ms = 6000;

} // namespace

// The order of construction matters: later parts are handed references to earlier ones, as
// Aligning is to *Offsets. The callbacks look up Cells and SetFile when they are called, so they
// see the set then on show; SetFile is empty until the first Shown.
SetSession::SetSession(ScreenGrid& grid, const VideoSet& set, OnScreenMessage& message,
                       TPlayerDisplay& display, QWidget& window, const QString& data_folder)
    : Grid(grid), Message(message), Display(display), OnShow(grid, set) {
    Cells = std::make_unique<CellControls>(grid, OnShow, message);
    Remembered = std::make_unique<SetMemory>(
        grid, OnShow, [this](unsigned cell) { return Cells->ViewOf(cell); }, data_folder,
        [this](const QString& text) { Message.Show(text); });
    Snapshots = std::make_unique<SnapshotSaver>(
        grid, set, [this] { return SetFile; }, [this](const QString& text) { Message.Show(text); });
    Offsets = std::make_unique<ChannelOffsets>(grid, OnShow, message, window);
    // This also catches changes not made by the offset keys, since Aligning works through the same
    // Offsets object.
    QObject::connect(Offsets.get(), &ChannelOffsets::Changed, [this] { OffsetsChanged(); });
    Aligning = std::make_unique<AlignBySound>(grid, OnShow, *Offsets, message, window);
    Marks = std::make_unique<MarkControls>(
        grid, OnShow, *Remembered, message, display, [this] { return SetFile; }, window);
    Range = std::make_unique<RangeControls>(grid, *Remembered, message, display);
    Exports = std::make_unique<ExportControls>(
        OnShow, *Remembered, message, [this] { return SetFile; }, window);
    Activity = std::make_unique<ActivityControls>(ActivityControls::Parts{
        grid, set, OnShow, *Remembered, *Offsets, message, display, window,
        [this](const QWidget* widget) { return Cells->CellOf(widget); },
        [this](unsigned cell) { return dynamic_cast<VideoWidget*>(Cells->ViewOf(cell)); },
        data_folder});
    Sound = std::make_unique<SoundControls>(grid, message);
}

// Written out so that a part goes before those it was given references to: Activity, for one,
// before Offsets, Remembered and Cells.
SetSession::~SetSession() {
    Sound.reset();
    Activity.reset();
    Exports.reset();
    Range.reset();
    Marks.reset();
    Aligning.reset();
    Offsets.reset();
    Snapshots.reset();
    Remembered.reset();
    Cells.reset();
}

void SetSession::Bind(CommandRouter& router) {
    Cells->Bind(router);
    Snapshots->Bind(router);
    Offsets->Bind(router);
    Aligning->Bind(router);
    Marks->Bind(router);
    Range->Bind(router);
    Exports->Bind(router);
    Activity->Bind(router);
    Sound->Bind(router);
    router.Bind(KeyAction::GoToLastViewed, [this](const auto&) { GoToLastViewed(); });
    router.Bind(KeyAction::ForgetSet, [this](const auto&) { Forget(); });
}

// Must run while the grid still holds the old set, as SetOpening::Load does by calling it before
// Clear. Running work is stopped first, then the state is kept, and the old position is dropped so
// that it cannot be offered for the next set.
void SetSession::Leaving() {
    Activity->Leaving();
    Aligning->Stop();
    Exports->Stop();
    Remembered->Keep(true);
    LastViewed_s.reset();
    Marks->ShowTicks();
    Range->Show();
}

void SetSession::Shown(const QString& set_file, const QStringList& identity_files, bool laid_out) {
    // Stored even when no cells were given out, so the callbacks name the new file; LastViewed_s
    // then stays as Leaving left it, empty.
    SetFile = set_file;
    if (!laid_out)
        return;
    // Recall comes first: the marks, the range and the activity parts work from the same memory
    // and are refreshed from what it brought back.
    LastViewed_s = Remembered->Recall(SetFile, identity_files);
    ExportedSet::Recognise(SetFile, OnShow, *Remembered);
    Marks->ShowTicks();
    Range->Show();
    Activity->Shown();
}

void SetSession::Tick(int elapsed_ms) {
    Remembered->Tick(elapsed_ms);
    Activity->Tick();
}

void SetSession::Closing() {
    Activity->Leaving();
    Remembered->Keep(true);
    // Flush follows Keep so that it covers the position just kept.
    Remembered->Flush();
}

void SetSession::Offer() {
    // This only shows the message; the jump is made by GoToLastViewed when its command arrives.
    if (LastViewed_s)
        Message.Show(QString("Last viewed at %1 \u2014 R to go there")
                         .arg(FormatPlayTime(WholeSeconds(*LastViewed_s))),
                     kOfferShown_ms);
}

void SetSession::GoToLastViewed() {
    if (!Grid.HasCells())
        return;
    if (!LastViewed_s) {
        Message.Show("No last position remembered for this set");
        return;
    }
    // The position is not cleared by the jump, so the command can be given again.
    const QString where = MediaTimeText::Clock(*LastViewed_s);
    LogText(("Go to last viewed " + where).toStdString());
    Grid.SetPlayPos(*LastViewed_s);
    Message.Show("Back to " + where);
}

// The memory goes first, as it can fail: on an error the activity state and the last position
// stay, and the command can be tried again.
void SetSession::Forget() {
    if (!Remembered->Remembering()) {
        Message.Show("Nothing is remembered of this set");
        return;
    }
    const QString error = Remembered->Forget();
    if (!error.isEmpty()) {
        Message.Show(error);
        return;
    }
    Activity->Forget();
    LastViewed_s.reset();
    Message.Show("This set's remembered state is forgotten");
}

void SetSession::OffsetsChanged() {
    // Offsets shift the channels against each other, so the grid's total length can change with
    // them; the strip gets it in whole seconds.
    Display.SetDuration(WholeSeconds(Grid.GetDuration()));
    Remembered->Keep();
}
