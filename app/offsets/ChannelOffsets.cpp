#include "ChannelOffsets.h"

#include "CommandRouter.h"
#include "LogSafeText.h"
#include "Logger.h"
#include "OffsetsDialog.h"
#include "OnScreenMessage.h"
#include "ScreenGrid.h"
#include "VideoSet.h"

#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <utility>

namespace {

QString OffsetText(double offset_s) {
    return QString::asprintf("%+.3f s", offset_s);
}

} // namespace

ChannelOffsets::ChannelOffsets(ScreenGrid& grid, const VideoSet& set, OnScreenMessage& message,
                               std::function<void()> changed, QWidget& window)
    : Grid(grid), Set(set), Message(message), Changed(std::move(changed)), Window(window) {}

ChannelOffsets::~ChannelOffsets() {
    StopAligning();
}

void ChannelOffsets::Bind(CommandRouter& router) {
    const struct {
        KeyAction action;
        int steps;
        bool coarse;
    } nudges[] = {{KeyAction::ChannelLater, 1, false},
                  {KeyAction::ChannelEarlier, -1, false},
                  {KeyAction::ChannelMuchLater, 1, true},
                  {KeyAction::ChannelMuchEarlier, -1, true}};
    for (const auto& nudge : nudges)
        router.Bind(nudge.action, [this, nudge](const auto& call) {
            Nudge(call.cell, nudge.steps, nudge.coarse);
        });
    router.Bind(KeyAction::ChannelOffsets, [this](const auto&) { Edit(); });
    router.Bind(KeyAction::AlignBySound, [this](const auto&) { AlignBySound(); });
}

void ChannelOffsets::Nudge(unsigned cell, int steps, bool coarse) {
    const std::size_t cells = Grid.GetCells().size();
    if (cell >= cells || cell >= Set.Channels.size())
        return;
    const double rate_hz = Set.Channels[cell].FrameRate_hz;
    const double step_s = coarse ? kCoarseStep_s : rate_hz > 0.0 ? 1.0 / rate_hz : kUnknownFrame_s;
    std::vector<double> offsets_s = Grid.GetOffsets();
    offsets_s.resize(cells, 0.0);
    offsets_s[cell] = std::clamp(offsets_s[cell] + steps * step_s, -kLimit_s, kLimit_s);
    const QString said = QString("Cell %1 %2: offset %3")
                             .arg(cell + 1)
                             .arg(QString::fromStdString(ChannelName(Set.Channels[cell].FileName)),
                                  OffsetText(offsets_s[cell]));
    Apply(std::move(offsets_s), said);
}

void ChannelOffsets::Edit() {
    const std::size_t cells = std::min(Grid.GetCells().size(), Set.Channels.size());
    if (cells == 0)
        return;
    std::vector<QString> names;
    std::vector<int> offsets_ms;
    for (std::size_t cell = 0; cell < cells; ++cell) {
        names.push_back(QString::fromStdString(ChannelName(Set.Channels[cell].FileName)));
        offsets_ms.push_back(static_cast<int>(std::lround(Grid.GetOffset(cell) * 1000.0)));
    }
    OffsetsDialog dialog(names, offsets_ms, &Window);
    if (dialog.exec() != QDialog::Accepted || Grid.GetCells().size() != cells)
        return;
    std::vector<double> offsets_s;
    for (const int offset_ms : dialog.Offsets_ms())
        offsets_s.push_back(offset_ms / 1000.0);
    const bool none = std::all_of(offsets_s.begin(), offsets_s.end(),
                                  [](double offset_s) { return offset_s == 0.0; });
    Apply(std::move(offsets_s), none ? QString("Offsets reset") : QString("Offsets set"));
}

void ChannelOffsets::Apply(std::vector<double> offsets_s, const QString& said) {
    const std::vector<double> before = Grid.GetOffsets();
    Grid.SetOffsets(std::move(offsets_s));
    Message.Show(said);
    if (Grid.GetOffsets() != before && Changed)
        Changed();
}

void ChannelOffsets::AlignBySound() {
    if (Aligner)
        return;
    const std::size_t cells = std::min(Grid.GetCells().size(), Set.Channels.size());
    if (cells < 2) {
        Message.Show("Aligning by sound needs two channels or more");
        return;
    }
    std::vector<std::string> files;
    for (std::size_t cell = 0; cell < cells; ++cell)
        files.push_back(Set.Channels[cell].FileName);
    const int reference = static_cast<int>(std::min<std::size_t>(Grid.GetHeardCell(), cells - 1));
    LogMessage("Align by sound against cell %d", reference + 1);
    AlignedCells = static_cast<int>(cells);
    AlignReference = reference;
    Progress = new QProgressDialog(
        tr("Comparing the channels' sound with cell %1's\u2026").arg(reference + 1), tr("Cancel"),
        0, 100, &Window);
    Progress->setObjectName("AlignProgress");
    Progress->setWindowTitle(tr("Align by sound"));
    Progress->setWindowModality(Qt::WindowModal);
    Progress->setMinimumDuration(0);
    Progress->setAutoClose(false);
    Progress->setAutoReset(false);
    connect(Progress, &QProgressDialog::canceled, this, [this] {
        if (Aligner)
            Aligner->cancel();
    });
    // The job's callbacks come on its threads: they leave what they have in the mailbox and wake
    // the UI thread. The job is ended in the destructor before anything else goes, so `this`
    // outlives them.
    SoundAligner::Callbacks callbacks;
    callbacks.progress = [this](double fraction) {
        {
            std::lock_guard lock(MailboxMutex);
            ProgressFraction = fraction;
        }
        QMetaObject::invokeMethod(this, "DeliverAlignment", Qt::QueuedConnection);
    };
    callbacks.finished = [this](const SoundAligner::Report& report) {
        {
            std::lock_guard lock(MailboxMutex);
            Finished = report;
        }
        QMetaObject::invokeMethod(this, "DeliverAlignment", Qt::QueuedConnection);
    };
    Aligner = std::make_unique<SoundAligner>(std::move(files), reference, SoundAligner::Options{},
                                             std::move(callbacks));
}

void ChannelOffsets::DeliverAlignment() {
    std::optional<double> fraction;
    std::optional<SoundAligner::Report> finished;
    {
        std::lock_guard lock(MailboxMutex);
        fraction = std::exchange(ProgressFraction, std::nullopt);
        finished = std::exchange(Finished, std::nullopt);
    }
    if (fraction && Progress)
        Progress->setValue(static_cast<int>(std::lround(*fraction * 100.0)));
    if (finished)
        Proposed(*finished);
}

void ChannelOffsets::StopAligning() {
    // Destroying the job cancels it and waits for its threads; what it left in the mailbox is
    // dropped.
    Aligner.reset();
    {
        std::lock_guard lock(MailboxMutex);
        ProgressFraction.reset();
        Finished.reset();
    }
    CloseProgress();
}

void ChannelOffsets::CloseProgress() {
    if (!Progress)
        return;
    // Hidden now: its deletion waits for the event loop it was posted from, and the proposal's
    // box runs a loop of its own first.
    Progress->hide();
    Progress->deleteLater();
}

void ChannelOffsets::Proposed(const SoundAligner::Report& report) {
    if (!Aligner)
        return; // stopped meanwhile
    Aligner.reset();
    CloseProgress();
    const std::size_t cells = std::min(Grid.GetCells().size(), Set.Channels.size());
    if (report.cancelled || static_cast<int>(cells) != AlignedCells) {
        LogText("Align by sound cancelled");
        Message.Show("Align by sound cancelled");
        emit AlignmentEnded();
        return;
    }
    std::vector<double> offsets_s = Grid.GetOffsets();
    offsets_s.resize(cells, 0.0);
    const std::vector<double> before = offsets_s;
    QStringList lines;
    int matched = 0;
    for (const SoundAligner::ChannelOffset& channel : report.channels) {
        const auto cell = static_cast<std::size_t>(channel.index);
        if (cell >= cells)
            continue;
        const QString name = QString::fromStdString(ChannelName(Set.Channels[cell].FileName));
        QString line;
        switch (channel.match.verdict) {
        case SoundMatch::Verdict::Matched:
            offsets_s[cell] =
                std::clamp(before[static_cast<std::size_t>(report.channels.front().index)] +
                               channel.match.offset_s,
                           -kLimit_s, kLimit_s);
            line = tr("%1  %2  (confidence %3)")
                       .arg(name, OffsetText(offsets_s[cell]))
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
    const bool accepted = accept && box.clickedButton() == accept &&
                          std::min(Grid.GetCells().size(), Set.Channels.size()) == cells;
    if (accepted)
        Apply(std::move(offsets_s), "Offsets aligned by sound");
    else
        Message.Show("Proposed offsets discarded");
    LogText(accepted ? "Align by sound applied" : "Align by sound discarded");
    emit AlignmentEnded();
}
