/*
 * Carries out the mark commands on the list held by the set memory and on the grid. A key or the
 * marks box leads to the methods here, and going to a mark passes through GoTo, which checks the
 * time against the set's duration before it moves the grid. Whatever alters the list must be
 * followed by Changed, which has the marks remembered and redraws the ticks. Export only reads the
 * list, and compares the chosen path with the set's files before it saves.
 */
#include "MarkControls.h"

#include "CommandRouter.h"
#include "MarksCsv.h"
#include "MarksDialog.h"
#include "MediaTimeText.h"
#include "NativeName.h"
#include "OnScreenMessage.h"
#include "SafeText.h"
#include "ScreenGrid.h"
#include "SetMemory.h"
#include "ShownChannels.h"
#include "TPlayerDisplay.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QStandardPaths>
#include <cmath>

MarkControls::MarkControls(ScreenGrid& grid, const ShownChannels& channels, SetMemory& memory,
                           OnScreenMessage& message, TPlayerDisplay& display,
                           std::function<QString()> set_file, QWidget& window)
    : Grid(grid), Channels(channels), Memory(memory), Message(message), Display(display),
      SetFile(std::move(set_file)), Window(window) {}

void MarkControls::Bind(CommandRouter& router) {
    router.Bind(KeyAction::AddMark, [this](const auto&) { Add(); });
    router.Bind(KeyAction::PreviousMark, [this](const auto&) { Step(-1); });
    router.Bind(KeyAction::NextMark, [this](const auto&) { Step(1); });
    router.Bind(KeyAction::ListMarks, [this](const auto&) { List(); });
}

void MarkControls::Add() {
    if (!Grid.HasCells())
        return;
    // The instant of the key, not of the end of typing: the grid may play on meanwhile.
    const double time_s = Grid.GetPlayPos();
    const QString when = MediaTimeText::Clock(time_s);
    bool ok = false;
    const QString note =
        QInputDialog::getText(&Window, tr("Mark"),
                              tr("Note for the mark at %1 (may be empty):").arg(when),
                              QLineEdit::Normal, {}, &ok)
            .trimmed();
    // The input box runs an event loop of its own, so the set may have gone while the note was
    // typed; the cells are checked again before the list is touched.
    if (!ok || !Grid.HasCells())
        return;
    // A mark the list does not take ends here, with nothing said, logged or remembered.
    if (!Memory.Marks().Add(time_s, note))
        return;
    SafeText::Log("Mark at " + when + (note.isEmpty() ? QString() : ": " + note));
    Message.Show(note.isEmpty() ? "Mark at " + when : "Mark at " + when + " \u00b7 " + note);
    Changed();
}

void MarkControls::Step(int direction) {
    if (!Grid.HasCells())
        return;
    const MarkList& marks = Memory.Marks();
    const double now_s = Grid.GetPlayPos();
    const std::optional<std::size_t> index =
        direction < 0 ? marks.Previous(now_s) : marks.Next(now_s);
    if (!index) {
        Message.Show(marks.Empty()   ? QString("No marks")
                     : direction < 0 ? QString("No mark before")
                                     : QString("No mark after"));
        return;
    }
    const Mark& mark = marks.Items()[*index];
    // The index counts from 0 and the user from 1: index 2 of 5 marks reads "Mark 3/5". The note
    // is joined on after the arg calls, so a %1 typed in it stays as it is.
    GoTo(mark.time_s, QString("Mark %1/%2").arg(*index + 1).arg(marks.Size()) +
                          (mark.note.isEmpty() ? QString() : " \u00b7 " + mark.note));
}

void MarkControls::List() {
    if (!Grid.HasCells())
        return;
    // The box edits the remembered list itself, so its Changed signal only has to store and
    // redraw. Going to a mark leaves the box open; exec returns once it is closed.
    MarksDialog dialog(Memory.Marks(), &Window);
    connect(&dialog, &MarksDialog::GoTo, this, [this](double time_s) { GoTo(time_s, "Mark"); });
    connect(&dialog, &MarksDialog::Changed, this, &MarkControls::Changed);
    connect(&dialog, &MarksDialog::ExportAsked, this, &MarkControls::Export);
    dialog.exec();
}

void MarkControls::ShowTicks() {
    std::vector<double> ticks_s;
    for (const Mark& mark : Memory.Marks().Items())
        ticks_s.push_back(mark.time_s);
    Display.SetMarks(std::move(ticks_s));
}

// The test is a negated <= so that a time that is not a number is refused as well. In a set of 60
// s a mark at 60 s is gone to and one at 60.5 s is not.
void MarkControls::GoTo(double time_s, const QString& what) {
    const QString when = MediaTimeText::Clock(time_s);
    // Offsets set back, or a state from elsewhere, can leave a mark past the set's end: the grid
    // would go to its start instead, so it stays where it is and says why.
    if (!(time_s <= Grid.GetDuration())) {
        const QString text = QString("Mark at %1 lies past the end of the set (%2)")
                                 .arg(when, MediaTimeText::Clock(Grid.GetDuration()));
        SafeText::Log(text);
        Message.Show(text);
        return;
    }
    SafeText::Log("Go to mark " + when);
    Grid.SetPlayPos(time_s);
    Message.Show(what + " \u2192 " + when);
}

void MarkControls::Changed() {
    Memory.MarksChanged();
    ShowTicks();
}

void MarkControls::Export() {
    const MarkList& marks = Memory.Marks();
    if (marks.Empty()) {
        Message.Show("No marks to export");
        return;
    }
    const QString set_file = SetFile();
    // The documents folder, or home where there is none: a chooser shown a folder that does not
    // exist opens on the program's working folder instead.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    // Only the last suffix is dropped: a set named trip.front.zip suggests trip.front_marks.csv.
    const QString suggested =
        QDir(folder).filePath(QFileInfo(set_file).completeBaseName() + "_marks.csv");
    const QString path =
        QFileDialog::getSaveFileName(&Window, tr("Export marks"), suggested, tr("CSV (*.csv)"));
    if (path.isEmpty())
        return;
    // Compares the absolute paths, which also works for files that do not exist, then the paths
    // with links resolved. The second test needs path to exist: canonicalFilePath is empty for a
    // missing file, so two missing files would otherwise count as the same one.
    const auto same = [&path](const QString& file) {
        return QFileInfo(path).absoluteFilePath() == QFileInfo(file).absoluteFilePath() ||
               (QFileInfo::exists(path) &&
                QFileInfo(path).canonicalFilePath() == QFileInfo(file).canonicalFilePath());
    };
    // The set's own files are evidence: never written, whatever name is typed. A set read where
    // its recordings lie has them for its own files.
    bool own_file = same(set_file);
    std::vector<MarksCsv::Channel> channels;
    // One pass does two jobs: it looks for a channel's file behind the chosen path and gathers
    // what the CSV needs, a start of 0.04 s as 40 ms. The check is thus complete before Save is
    // called.
    for (const ShownChannel& channel : Channels.All()) {
        own_file = own_file || same(NativeName::Decode(channel.file));
        channels.push_back(
            {channel.name, std::llround(channel.start_s * 1000.0), channel.duration_s});
    }
    if (own_file) {
        const QString text = "Not writing over the set's own file";
        SafeText::Log(text + " " + QDir::toNativeSeparators(path));
        Message.Show(text);
        return;
    }
    // An empty string from Save means success; otherwise it is the text to show.
    const QString error = MarksCsv::Save(
        path, marks, channels, [](double seconds) { return MediaTimeText::Clock(seconds); });
    const QString text =
        error.isEmpty()
            ? QString("Saved %1 marks to %2").arg(marks.Size()).arg(QDir::toNativeSeparators(path))
            : error;
    SafeText::Log(text);
    Message.Show(text);
}
