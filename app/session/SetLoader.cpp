/*
 * Runs one load on its own thread inside a nested event loop and returns once that thread has
 * ended. The worker reports through three atomics and a queued quit; two timers on the UI thread
 * show the dialog and refresh it from those atomics. An event filter on the application holds back
 * input to the window for the same span. Run sets all of this up, waits, and takes it down again
 * before it returns, so a loader can be used for one load after another.
 */
#include "SetLoader.h"

#include "LogSafeText.h"
#include "Logger.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QLocale>
#include <QProgressDialog>
#include <QShortcut>
#include <QTimer>
#include <QWidget>
#include <exception>
#include <thread>

namespace {

// The progress bar works in thousandths, because byte counts can exceed the int it takes.
constexpr int kProgressSteps = 1000;
constexpr int kProgressInterval_ms = 100;

// Painting, resizing, timers and closing are not listed, so they still reach the window during a
// load.
bool IsUserInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}

// The widget an event is meant for: the receiver itself, or the widget a shortcut belongs to.
QWidget* TargetWidget(QObject* receiver) {
    if (auto* widget = qobject_cast<QWidget*>(receiver))
        return widget;
    // A QShortcut is no widget itself; without this step its events would pass the filter and
    // start commands in the middle of a load.
    if (auto* shortcut = qobject_cast<QShortcut*>(receiver))
        return qobject_cast<QWidget*>(shortcut->parent());
    return nullptr;
}

} // namespace

SetLoader::SetLoader(QWidget* window, const QString& title)
    : QObject(window), window_(window), title_(title) {}

SetLoader::~SetLoader() = default;

SetLoader::Outcome SetLoader::Run(VideoSet& set, const std::vector<std::string>& paths,
                                  const QString& display_name, Counting counting) {
    busy_ = true;
    display_name_ = display_name;
    counting_ = counting;
    // Cleared before the worker starts: a cancel left from the last load would stop this one, and
    // old counts would show as its progress.
    cancel_ = false;
    done_bytes_ = 0;
    total_bytes_ = 0;
    QCoreApplication::instance()->installEventFilter(this);

    // The worker writes to these locals by reference, so Run must not return before the join.
    Outcome outcome;
    QEventLoop loop;
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        // An exception that leaves a thread's function ends the program, so both handlers turn it
        // into a flag.
        try {
            outcome.result = set.LoadFiles(
                paths,
                [this](std::uint64_t done_bytes, std::uint64_t total_bytes) {
                    // Called on the worker, so it stores the counts and leaves the dialog to the
                    // UI thread's timer.
                    total_bytes_ = total_bytes;
                    done_bytes_ = done_bytes;
                },
                &cancel_);
        } catch (const std::exception& e) {
            LogText("Loading failed: " + LogSafeText(e.what()));
            outcome.raised = true;
        } catch (...) {
            LogText("Loading failed");
            outcome.raised = true;
        }
        // Set before the quit is queued, so a loop ended by that quit finds it true. A load that
        // ends before exec starts is covered too: the queued quit waits for the loop.
        finished = true;
        // By name: the queued call is then made and freed inside Qt, on the UI thread.
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });

    QTimer dialog_timer;
    // Fires once, so a load shorter than the delay passes without a dialog.
    dialog_timer.setSingleShot(true);
    connect(&dialog_timer, &QTimer::timeout, this, &SetLoader::ShowDialog);
    dialog_timer.start(dialog_delay_ms_);
    QTimer progress_timer;
    connect(&progress_timer, &QTimer::timeout, this, &SetLoader::UpdateDialog);
    progress_timer.start(kProgressInterval_ms);

    loop.exec();
    // The loop also ends when the application quits; the load then stops at its next chance.
    if (!finished)
        cancel_ = true;
    // Waits even after a cancel, with no events handled meanwhile. The outcome may be read from
    // here on, since the worker can no longer write to it.
    worker.join();

    progress_timer.stop();
    dialog_timer.stop();
    // The QPointer becomes null with this, so in the next Run UpdateDialog does nothing until
    // ShowDialog has made a new dialog.
    delete dialog_;
    QCoreApplication::instance()->removeEventFilter(this);
    // A cancel that came too late to stop the load counts as well, so cancelled can go with
    // LoadOk.
    outcome.cancelled = cancel_ || outcome.result == LoadResult::LoadCancelled;
    // A raised load returned no code and result still holds its default LoadOk, which would pass
    // for success.
    if (outcome.raised)
        outcome.result = LoadResult::LoadOpenFailed;
    busy_ = false;
    return outcome;
}

void SetLoader::Cancel() {
    if (!busy_)
        return;
    cancel_ = true;
}

void SetLoader::ShowDialog() {
    dialog_ = new QProgressDialog(window_);
    dialog_->setObjectName("LoadProgress");
    dialog_->setWindowTitle(title_);
    // Not modal: the window's input is held off by the filter already, and a modal dialog would
    // make Qt drop the window system's request to close the window.
    dialog_->setWindowModality(Qt::NonModal);
    // Both would act when the bar reaches its maximum, though the load may still be finishing; Run
    // decides when the dialog goes.
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
    dialog_->setMinimumWidth(360);
    // The cancel button and closing the dialog raise canceled; Escape only rejects it.
    connect(dialog_, &QProgressDialog::canceled, this, &SetLoader::Cancel);
    connect(dialog_, &QDialog::rejected, this, &SetLoader::Cancel);
    UpdateDialog();
    dialog_->show();
}

void SetLoader::UpdateDialog() {
    if (!dialog_ || cancel_)
        return;
    // Read once, so the test for zero and the division below use the same value.
    const std::uint64_t total = total_bytes_;
    if (total == 0) {
        dialog_->setRange(0, 0); // nothing to extract, or not known yet
        dialog_->setLabelText(tr("Opening %1").arg(display_name_));
        return;
    }
    // The two counts are read at different moments; the limit keeps the bar within its range. 300
    // of 1,200 bytes gives step 250 of 1000.
    const std::uint64_t done = std::min<std::uint64_t>(done_bytes_, total);
    const QLocale locale;
    dialog_->setRange(0, kProgressSteps);
    dialog_->setValue(static_cast<int>(done * kProgressSteps / total));
    const QString counted = counting_ == Counting::Extracted ? tr("Opening %1\n%2 of %3 extracted")
                                                             : tr("Opening %1\n%2 of %3 read");
    // The three texts go in with one call, so a "%2" inside a file name is not taken for a
    // placeholder.
    dialog_->setLabelText(counted.arg(display_name_,
                                      locale.formattedDataSize(static_cast<qint64>(done)),
                                      locale.formattedDataSize(static_cast<qint64>(total))));
}

bool SetLoader::eventFilter(QObject* watched, QEvent* event) {
    if (busy_ && IsUserInput(event->type())) {
        QWidget* target = TargetWidget(watched);
        // The progress dialog is a window of its own, so its cancel button goes on working.
        // Returning true ends the event here.
        if (target && target->window() == window_)
            return true;
    }
    return QObject::eventFilter(watched, event);
}
