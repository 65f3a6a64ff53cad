/*
 * Runs one sound comparison at a time and turns its result into proposed offsets. Start collects
 * the channels' files and creates the job, whose callbacks post into Mailbox; Delivered takes the
 * reports out and passes a finished one to Proposed, which asks the user and hands accepted
 * offsets to ChannelOffsets. A set Aligner marks a job under way: Start does nothing while there
 * is one, and Proposed ignores a report that comes when there is none.
 */
#include "AlignBySound.h"

#include "ChannelOffsets.h"
#include "CommandRouter.h"
#include "LogSafeText.h"
#include "Logger.h"
#include "OnScreenMessage.h"
#include "ProgressBox.h"
#include "ScreenGrid.h"
#include "ShownChannels.h"

#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <algorithm>
#include <cmath>

AlignBySound::AlignBySound(const ScreenGrid& grid, const ShownChannels& channels,
                           ChannelOffsets& offsets, OnScreenMessage& message, QWidget& window)
    : Grid(grid), Channels(channels), Offsets(offsets), Message(message), Window(window),
      Mailbox(*this, [this](std::vector<Report> reports) { Delivered(std::move(reports)); }) {}

AlignBySound::~AlignBySound() {
    // Members are destroyed in reverse order, which would take Mailbox before Aligner while the
    // job's threads could still post to it. Stopping here ends the job first.
    Stop();
}

void AlignBySound::Bind(CommandRouter& router) {
    router.Bind(KeyAction::AlignBySound, [this](const auto&) { Start(); });
}

void AlignBySound::Start() {
    if (Aligner)
        return;
    const std::vector<ShownChannel> channels = Channels.All();
    if (channels.size() < 2) {
        Message.Show("Aligning by sound needs two channels or more");
        return;
    }
    std::vector<std::string> files;
    for (const ShownChannel& channel : channels)
        files.push_back(channel.file);
    // The heard cell can lie beyond the last channel: with 4 channels and heard cell index 6, the
    // reference is index 3, spoken of as cell 4.
    const int reference =
        static_cast<int>(std::min<std::size_t>(Grid.GetHeardCell(), channels.size() - 1));
    LogMessage("Align by sound against cell %d", reference + 1);
    // Kept so that Proposed can tell whether the number of channels changed during the comparison.
    AlignedCells = static_cast<int>(channels.size());
    Progress = progressbox::Open(
        Window, "AlignProgress", tr("Align by sound"),
        tr("Comparing the channels' sound with cell %1's\u2026").arg(reference + 1));
    // Cancelling leaves Aligner and the box in place; Proposed clears both when a report arrives,
    // and proposes nothing if that report is marked cancelled.
    connect(Progress, &QProgressDialog::canceled, this, [this] {
        if (Aligner)
            Aligner->cancel();
    });
    // The job's callbacks come on its threads. The job is ended in the destructor before
    // anything else goes, so the mailbox outlives them.
    SoundAligner::Callbacks callbacks;
    callbacks.progress = [this](double fraction) { Mailbox.Post(fraction); };
    callbacks.finished = [this](const SoundAligner::Report& report) { Mailbox.Post(report); };
    Aligner = std::make_unique<SoundAligner>(std::move(files), reference, SoundAligner::Options{},
                                             std::move(callbacks));
}

void AlignBySound::Delivered(std::vector<Report> reports) {
    // Only the latest progress is worth showing; the finding comes after it.
    const double* fraction = nullptr;
    // Both pointers look into reports, which lives until this function returns. The finished
    // report is therefore a copy apart from the job, and Proposed can destroy the job and go on
    // reading it.
    const SoundAligner::Report* finished = nullptr;
    for (const Report& report : reports) {
        if (const auto* progress = std::get_if<double>(&report))
            fraction = progress;
        else
            finished = &std::get<SoundAligner::Report>(report);
    }
    if (fraction && Progress)
        Progress->setValue(static_cast<int>(std::lround(*fraction * 100.0)));
    if (finished)
        Proposed(*finished);
}

void AlignBySound::Stop() {
    // Destroying the job cancels it and waits for its threads; what it left in the mailbox is
    // dropped.
    Aligner.reset();
    // Dropped after the job has ended: emptied earlier, the mailbox could be filled again by a
    // thread still running.
    Mailbox.Drop();
    progressbox::Close(Progress);
}

void AlignBySound::Proposed(const SoundAligner::Report& report) {
    if (!Aligner)
        return; // stopped meanwhile
    Aligner.reset();
    progressbox::Close(Progress);
    const std::vector<ShownChannel> channels = Channels.All();
    const std::size_t cells = channels.size();
    // Findings are matched to cells by index, so they are discarded when the number of channels is
    // no longer the one compared.
    if (report.cancelled || static_cast<int>(cells) != AlignedCells) {
        LogText("Align by sound cancelled");
        Message.Show("Align by sound cancelled");
        return;
    }
    std::vector<double> offsets_s = Grid.GetOffsets();
    offsets_s.resize(cells, 0.0);
    // The loop overwrites offsets_s, and may do so for the base channel too, so the sums below
    // start from this untouched copy.
    const std::vector<double> before = offsets_s;
    QStringList lines;
    int matched = 0;
    for (const SoundAligner::ChannelOffset& channel : report.channels) {
        const auto cell = static_cast<std::size_t>(channel.index);
        if (cell >= cells)
            continue;
        const QString& name = channels[cell].name;
        QString line;
        switch (channel.match.verdict) {
        case SoundMatch::Verdict::Matched:
            // The match is measured against the report's first channel, so that channel's present
            // offset is added. With it at +0.500 s and a match of -0.120 s, this cell gets +0.380
            // s. The other verdicts leave the cell's offset alone.
            offsets_s[cell] =
                std::clamp(before[static_cast<std::size_t>(report.channels.front().index)] +
                               channel.match.offset_s,
                           -ChannelOffsets::kLimit_s, ChannelOffsets::kLimit_s);
            line = tr("%1  %2  (confidence %3)")
                       .arg(name, ChannelOffsets::Text(offsets_s[cell]))
                       .arg(channel.match.confidence, 0, 'f', 2);
            ++matched;
            break;
        case SoundMatch::Verdict::NoSound:
            line = tr("%1  no sound: left as it is").arg(name);
            break;
        case SoundMatch::Verdict::NothingToCompare:
            line = tr("%1  nothing to compare below 1 kHz: left as it is").arg(name);
            break;
        case SoundMatch::Verdict::NoClearMatch:
            line = tr("%1  no clear match: left as it is").arg(name);
            break;
        case SoundMatch::Verdict::Unreadable:
            line = tr("%1  sound could not be read: left as it is").arg(name);
            break;
        }
        lines.append(QString("%1  ").arg(cell + 1) + line);
        LogText(LogSafeText("Align by sound: cell " + std::to_string(cell + 1) + " " +
                            line.toStdString()));
    }
    // A proposal takes at least two matched channels. With one or none the box just lists the
    // findings, and accept stays null because there is nothing to apply.
    QMessageBox box(QMessageBox::Question, tr("Align by sound"),
                    matched > 1 ? tr("Offsets proposed against the heard cell:")
                                : tr("No channel's sound matched the heard cell's:"),
                    QMessageBox::NoButton, &Window);
    box.setObjectName("AlignProposal");
    box.setInformativeText(lines.join('\n'));
    QPushButton* accept =
        matched > 1 ? box.addButton(tr("Apply"), QMessageBox::AcceptRole) : nullptr;
    box.addButton(matched > 1 ? tr("Discard") : tr("Close"), QMessageBox::RejectRole);
    box.exec();
    // exec() runs an event loop in which the channels can change, so the count is checked again
    // before the offsets are used.
    const bool accepted = accept && box.clickedButton() == accept && Channels.Count() == cells;
    if (accepted)
        Offsets.Apply(std::move(offsets_s), "Offsets aligned by sound");
    else
        Message.Show("Proposed offsets discarded");
    LogText(accepted ? "Align by sound applied" : "Align by sound discarded");
}
