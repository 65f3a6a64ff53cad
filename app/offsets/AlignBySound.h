// Align by sound: compares every channel's sound with the heard cell's off the UI thread, with
// progress and a cancel, then shows the offsets it proposes, to apply through the channel offsets
// or discard; each step logged. UI thread only; the comparison runs on threads of its own.
#pragma once

#include "SoundAligner.h"
#include "UiMailbox.h"

#include <QObject>
#include <QPointer>
#include <memory>
#include <variant>

class ChannelOffsets;
class CommandRouter;
class OnScreenMessage;
class QProgressDialog;
class QWidget;
class ScreenGrid;
class ShownChannels;

class AlignBySound : public QObject {
    Q_OBJECT
public:
    // offsets: applies an accepted proposal; window: the boxes' parent.
    AlignBySound(const ScreenGrid& grid, const ShownChannels& channels, ChannelOffsets& offsets,
                 OnScreenMessage& message, QWidget& window);
    // Ends an alignment under way.
    ~AlignBySound() override;

    // Binds the align command.
    void Bind(CommandRouter& router);
    // Starts an alignment, unless one is under way.
    void Start();
    // Ends an alignment under way without proposing anything (the set is about to go).
    void Stop();

private:
    // What the comparison's threads report: how far it is, or what it found.
    using Report = std::variant<double, SoundAligner::Report>;
    void Delivered(std::vector<Report> reports);
    // The proposal of a finished alignment, shown to accept or discard.
    void Proposed(const SoundAligner::Report& report);

    const ScreenGrid& Grid;
    const ShownChannels& Channels;
    ChannelOffsets& Offsets;
    OnScreenMessage& Message;
    QWidget& Window;
    QPointer<QProgressDialog> Progress; // while aligning
    std::unique_ptr<SoundAligner> Aligner;
    int AlignedCells = 0; // how many cells the alignment under way compares
    UiMailbox<Report> Mailbox;
};
