// The progress box of a job that runs off the UI thread: window-modal, shown at once, left open
// at 100 % until the job says it is done, and put away so that a box the outcome opens next does
// not find it still on screen. UI thread only (not thread-safe).
#pragma once

#include <QPointer>
#include <QString>

class QProgressDialog;
class QWidget;

namespace progressbox {

// A box over window named name for tests, captioned title, saying label, with a Cancel button.
QPointer<QProgressDialog> Open(QWidget& window, const QString& name, const QString& title,
                               const QString& label);
// Hides the box now and deletes it later; nothing when it is gone.
void Close(QPointer<QProgressDialog>& box);

} // namespace progressbox
