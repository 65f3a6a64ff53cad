#include "ProgressBox.h"

#include <QProgressDialog>

namespace progressbox {

QPointer<QProgressDialog> Open(QWidget& window, const QString& name, const QString& title,
                               const QString& label) {
    auto* box = new QProgressDialog(label, QProgressDialog::tr("Cancel"), 0, 100, &window);
    box->setObjectName(name);
    box->setWindowTitle(title);
    box->setWindowModality(Qt::WindowModal);
    box->setMinimumDuration(0);
    box->setAutoClose(false);
    box->setAutoReset(false);
    return box;
}

void Close(QPointer<QProgressDialog>& box) {
    if (!box)
        return;
    // Hidden now: its deletion waits for the event loop it was posted from, and a box that says
    // the outcome runs a loop of its own first.
    box->hide();
    box->deleteLater();
}

} // namespace progressbox
