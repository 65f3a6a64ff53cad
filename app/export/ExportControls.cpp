/*
 * Takes an export from the command to its outcome. Start checks the range and asks in a dialog,
 * Run hands the request to a worker thread, and the worker posts Step and Finished reports to
 * Mailbox, whose callback is Delivered; that moves the progress box and passes a Finished on to
 * Done. Job doubles as the busy flag: Run sets it, and Done or Stop resets it once the worker is
 * joined. A cancel from the progress box only raises flags, and the clearing up waits for the
 * worker's Finished report.
 */
#include "ExportControls.h"

#include "CommandRouter.h"
#include "ExportDialog.h"
#include "ExportJob.h"
#include "ExportNames.h"
#include "LogSafeText.h"
#include "Logger.h"
#include "MediaTimeText.h"
#include "OnScreenMessage.h"
#include "ProgressBox.h"
#include "SetMemory.h"
#include "ShownChannels.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressDialog>
#include <cmath>

namespace {

// The share of the progress bar the folder takes when a .zip of it follows: the .zip copies the
// same bytes once more, without hashing them.
constexpr double kFolderShare = 0.6;
// How long the outcome stays on screen: long enough to read where the export went.
constexpr int kResultShown_ms = 6000;

void Log(const QString& text) {
    LogText(LogSafeText(text.toStdString()));
}

QString Shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

QString ChannelCount(std::size_t count) {
    return count == 1 ? QString("1 channel") : QString("%1 channels").arg(count);
}

} // namespace

// Keeps references to the channels, the memory, the message and the window, so all four must
// outlive this object. set_file is called at each Start, not here.
ExportControls::ExportControls(const ShownChannels& channels, SetMemory& memory,
                               OnScreenMessage& message, std::function<QString()> set_file,
                               QWidget& window)
    : Channels(channels), Memory(memory), Message(message), SetFile(std::move(set_file)),
      Window(window),
      Mailbox(*this, [this](std::vector<Report> reports) { Delivered(std::move(reports)); }) {}

// The worker uses ZipCancelled and Mailbox through this, so it must be joined before any member
// goes; destroying a std::thread that is still joinable would also end the program.
ExportControls::~ExportControls() {
    Stop();
}

void ExportControls::Bind(CommandRouter& router) {
    router.Bind(KeyAction::ExportRange, [this](const auto&) { Start(); });
}

void ExportControls::Start() {
    if (Channels.Count() == 0)
        return;
    if (Busy()) {
        Message.Show("An export is under way");
        return;
    }
    const InOut range = Memory.Range();
    // The out point must come strictly after the in point: 12 s for both is refused, as the range
    // would be empty.
    if (!range.in_s || !range.out_s || *range.out_s <= *range.in_s) {
        Message.Show(QString("Set an in point (%1) and an out point (%2) after it first")
                         .arg(commands::KeyOf(KeyAction::SetInPoint),
                              commands::KeyOf(KeyAction::SetOutPoint)));
        return;
    }
    const QString set_file = SetFile();
    // For a file, completeBaseName drops only the last suffix, so "yard.north.mp4" gives
    // "yard.north"; a folder keeps its whole name, dots included.
    const QFileInfo set(set_file);
    // A folder of recordings is named by its folder; it has no one file to hash, its sources are.
    const QString set_name = set.isDir() ? set.fileName() : set.completeBaseName();
    // A copy, so that the names shown in the dialog and the cells chosen there refer to the same
    // list, whatever happens while the dialog is open.
    const std::vector<ShownChannel> shown = Channels.All();
    std::vector<QString> names;
    for (const ShownChannel& channel : shown)
        names.push_back(channel.name);
    const QString range_text =
        MediaTimeText::Clock(*range.in_s) + " \u2013 " + MediaTimeText::Clock(*range.out_s);
    ExportDialog dialog(range_text, names,
                        ExportNames::DefaultFolder(set_name, *range.in_s, *range.out_s), &Window);
    // exec() runs an event loop, in which the set can change; if the number of channels differs
    // afterwards, the export is dropped without a message.
    if (dialog.exec() != QDialog::Accepted || Channels.All().size() != shown.size())
        return;
    const ExportDialog::Choice choice = dialog.Chosen();

    ExportRequest request;
    request.set_file = set.isFile() ? set_file : QString();
    request.set_name = set_name;
    // The cells are positions counted from 0 in the list of names given to the dialog, which was
    // made from shown in the same order, so each one indexes shown directly.
    for (const unsigned cell : choice.cells) {
        const ShownChannel& c = shown[cell];
        request.channels.push_back({c.file, c.name, QFile::decodeName(c.source.c_str()), c.offset_s,
                                    c.start_s, c.first_picture_s, c.frame_rate_hz});
    }
    request.in_s = *range.in_s;
    request.out_s = *range.out_s;
    request.marks = Memory.Marks().Items();
    request.folder = choice.folder;
    request.native = choice.native;
    request.processed = choice.processed;
    request.burn_in = choice.burn_in;
    Run(std::move(request), choice.zip);
}

void ExportControls::Run(ExportRequest request, bool zip) {
    // Read before request is moved into the job below, after which its channels can't be relied
    // on.
    const std::size_t channels = request.channels.size();
    Log(QString("Export %1 of %2, %3 to %4, into %5")
            .arg(ChannelCount(channels), request.set_name, MediaTimeText::Clock(request.in_s),
                 MediaTimeText::Clock(request.out_s), Shown(request.folder)));
    Progress = progressbox::Open(Window, "ExportProgress", tr("Export"),
                                 tr("Exporting %1\u2026").arg(ChannelCount(channels)));
    // The worker may be in either stage when the user cancels, so both are told: the job by
    // cancel(), the .zip by the flag. Job is not reset here, as the worker still holds a raw
    // pointer to it.
    connect(Progress, &QProgressDialog::canceled, this, [this] {
        if (Job)
            Job->cancel();
        ZipCancelled.store(true);
    });
    // Clears what an earlier cancel or Stop left set; otherwise the .zip of this export would be
    // cancelled as it began. It must come before the thread starts.
    ZipCancelled.store(false);
    Job = std::make_unique<ExportJob>(std::move(request));
    // The thread is joined before the job or the mailbox go (Stop, Done).
    Worker = std::thread([this, channels, zip, job = Job.get()] {
        // With a .zip to follow, the folder fills the bar to 0.6 and the .zip the rest: half way
        // through the .zip the bar is at 0.6 + 0.5 * 0.4 = 0.8. Without one, the folder has the
        // whole bar.
        const double share = zip ? kFolderShare : 1.0;
        Finished finished;
        finished.channels = channels;
        finished.zip_asked = zip;
        finished.result = job->run([&](double f) { Mailbox.Post(Step{f * share, false}); });
        if (zip && finished.result.outcome == ExportOutcome::Written)
            finished.zip = ExportZip::Write(finished.result.folder, finished.result.files,
                                            ZipCancelled, [&](double f) {
                                                Mailbox.Post(Step{share + f * (1.0 - share), true});
                                            });
        // Posted last and for every outcome the job returns, a cancelled one included: Done runs
        // only on this report, and until then Busy() stays true.
        Mailbox.Post(std::move(finished));
    });
}

void ExportControls::Delivered(std::vector<Report> reports) {
    // Only the latest progress is worth showing; the outcome comes after it.
    const Step* step = nullptr;
    // Both pointers look into reports, which lives until this method returns, so Done can take its
    // report by reference.
    const Finished* finished = nullptr;
    for (const Report& report : reports) {
        if (const auto* progress = std::get_if<Step>(&report))
            step = progress;
        else
            finished = &std::get<Finished>(report);
    }
    if (step && Progress) {
        Progress->setValue(static_cast<int>(std::lround(step->fraction * 100.0)));
        if (step->zipping)
            Progress->setLabelText(tr("Writing the .zip\u2026"));
    }
    // Done comes after the step because it closes the box that the step writes to.
    if (finished)
        Done(*finished);
}

// Both stages are told to stop before the join, which blocks the UI thread until the worker
// returns. Job goes only after that, since the worker uses it, and the mailbox is dropped when
// nothing more can be posted to it. No outcome is shown or logged, and with no export under way
// there is nothing to wait for.
void ExportControls::Stop() {
    if (Job)
        Job->cancel();
    ZipCancelled.store(true);
    if (Worker.joinable())
        Worker.join();
    Job.reset();
    Mailbox.Drop();
    progressbox::Close(Progress);
}

void ExportControls::Done(const Finished& finished) {
    if (Worker.joinable())
        Worker.join();
    // Reset before anything is said, so that Busy() is already false while the failure box below
    // runs its event loop.
    Job.reset();
    progressbox::Close(Progress);
    const ExportResult& result = finished.result;
    switch (result.outcome) {
    case ExportOutcome::Written: {
        // The log names the whole paths; the screen, narrower, the folder's name.
        QString logged =
            QString("Exported %1 to %2").arg(ChannelCount(finished.channels), Shown(result.folder));
        QString said =
            QString("Exported %1 to %2")
                .arg(ChannelCount(finished.channels), QFileInfo(result.folder).fileName());
        // An empty path means that the .zip was cancelled or failed, but the folder is written by
        // then, so the export still counts as done and the reason is added: "Exported 2 channels
        // to yard; the .zip was cancelled".
        if (finished.zip_asked && !finished.zip.path.isEmpty()) {
            logged += " and " + Shown(finished.zip.path);
            said += " and its .zip";
        } else if (finished.zip_asked) {
            const QString why =
                finished.zip.cancelled ? QString("the .zip was cancelled") : finished.zip.error;
            logged += "; " + why;
            said += "; " + why;
        }
        Log(logged);
        Message.Show(said, kResultShown_ms);
        return;
    }
    // This is a cancel during the folder's export; one during the .zip arrives as Written, above.
    case ExportOutcome::Cancelled:
        Say("Export cancelled");
        return;
    // These share the report after the switch: the job's own message goes to the log and the box,
    // and only a short line to the screen.
    case ExportOutcome::NoSpace:
    case ExportOutcome::CannotWrite:
    case ExportOutcome::Failed:
        break;
    }
    Log("Export failed: " + result.message);
    Message.Show("Export failed");
    QMessageBox box(QMessageBox::Warning, tr("Export"), result.message, QMessageBox::Ok, &Window);
    box.setObjectName("ExportFailed");
    box.exec();
}

void ExportControls::Say(const QString& text) {
    Log(text);
    Message.Show(text);
}
