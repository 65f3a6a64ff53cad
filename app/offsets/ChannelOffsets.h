// What the offset keys and boxes do: move one channel a frame or 100 ms later or earlier against
// the others, type every channel's offset in, or take the offsets proposed by aligning the
// channels' sound; each said on screen, applied to the grid at once and remembered with the set.
// UI thread only (not thread-safe).
#pragma once

#include "SoundAligner.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class CommandRouter;
class OnScreenMessage;
class QProgressDialog;
class ScreenGrid;
class VideoSet;
class QWidget;

class ChannelOffsets : public QObject {
    Q_OBJECT
public:
    // The coarse step of Alt+Shift.
    static constexpr double kCoarseStep_s = 0.1;
    // The step of a channel whose frame rate is not known: a frame at 25 a second.
    static constexpr double kUnknownFrame_s = 0.04;
    // The largest offset either way.
    static constexpr double kLimit_s = 3600.0;

    // changed: the offsets were changed (to be remembered); window: the boxes' parent.
    ChannelOffsets(ScreenGrid& grid, const VideoSet& set, OnScreenMessage& message,
                   std::function<void()> changed, QWidget& window);
    // Ends an alignment under way.
    ~ChannelOffsets() override;

    // Binds the offset commands.
    void Bind(CommandRouter& router);
    // Moves cell's channel `steps` frames (coarse: steps of 100 ms) later, or earlier when
    // negative.
    void Nudge(unsigned cell, int steps, bool coarse);
    // The box with every channel's offset.
    void Edit();
    // Compares every channel's sound with the heard cell's off the UI thread, with progress and
    // a cancel, then shows the offsets it proposes to accept or discard.
    void AlignBySound();
    // Ends an alignment under way without proposing anything (the set is about to go).
    void StopAligning();
    bool Aligning() const { return Aligner != nullptr; }

signals:
    // An alignment ended: its proposal shown and answered, or nothing to propose.
    void AlignmentEnded();

private:
    // The proposal of a finished alignment, shown to accept or discard.
    void Proposed(const SoundAligner::Report& report);
    // UI thread: shows what the job's threads left in the mailbox.
    Q_INVOKABLE void DeliverAlignment();
    void CloseProgress();
    // Gives the grid these offsets and says and remembers what changed.
    void Apply(std::vector<double> offsets_s, const QString& said);

    ScreenGrid& Grid;
    const VideoSet& Set;
    OnScreenMessage& Message;
    std::function<void()> Changed;
    QWidget& Window;
    QPointer<QProgressDialog> Progress; // while aligning
    std::unique_ptr<SoundAligner> Aligner;
    int AlignedCells = 0;   // how many cells the alignment under way compares
    int AlignReference = 0; // the cell the others are compared with
    std::mutex MailboxMutex;
    // Guarded by MailboxMutex; filled on the job's threads.
    std::optional<double> ProgressFraction;
    std::optional<SoundAligner::Report> Finished;
};
