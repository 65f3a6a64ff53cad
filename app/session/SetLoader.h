// Loads a video set on a worker thread while the UI thread goes on handling events, so the window
// keeps repainting; once a load has taken longer than a moment a progress dialog names the set,
// shows how much is extracted or read and can cancel it. While a load runs, user input to the
// window is swallowed. UI thread only (the worker touches only the set and the load's atomics).
#pragma once

#include "VideoSet.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <string>
#include <vector>

class QWidget;
class QProgressDialog;

class SetLoader : public QObject {
    Q_OBJECT
public:
    // How a load ended.
    struct Outcome {
        LoadResult result = LoadResult::LoadOk;
        // Load raised an error instead of returning a code; the set may be half filled.
        bool raised = false;
        // The user or the application stopped it; nothing it extracted is left.
        bool cancelled = false;
    };

    static constexpr int kDefaultDialogDelay_ms = 500;

    // window: the window whose input is held off and that owns the dialog; title: the dialog's.
    SetLoader(QWidget* window, const QString& title);
    ~SetLoader() override;

    // What the dialog counts: bytes of an archive extracted, or bytes of recordings read where
    // they lie.
    enum class Counting { Extracted, Read };

    // Runs set.LoadFiles(paths) and returns when it has finished; the event loop runs meanwhile.
    // display_name is the set's name as the dialog shows it. Not re-entrant: see Busy().
    Outcome Run(VideoSet& set, const std::vector<std::string>& paths, const QString& display_name,
                Counting counting);
    bool Busy() const { return busy_; }
    // Asks the running load to stop at its next chance; nothing when none runs.
    void Cancel();

    void SetDialogDelay(int delay_ms) { dialog_delay_ms_ = delay_ms; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowDialog();
    void UpdateDialog();

    QWidget* window_;
    QString title_;
    QString display_name_; // of the running load
    Counting counting_ = Counting::Extracted;
    int dialog_delay_ms_ = kDefaultDialogDelay_ms;
    bool busy_ = false;
    QPointer<QProgressDialog> dialog_;
    // Shared with the worker for the length of one Run.
    std::atomic<bool> cancel_{false};
    std::atomic<std::uint64_t> done_bytes_{0};
    std::atomic<std::uint64_t> total_bytes_{0};
};
