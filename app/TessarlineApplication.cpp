/*
 * Delivers events inside a catch, so an exception that leaves a handler becomes an error box and
 * the event counts as not handled.
 */
#include "TessarlineApplication.h"

#include <QMessageBox>
#include <exception>

namespace {
// QApplication keeps a reference to this count, so it must outlive the constructor call.
int program_name_only = 1;
} // namespace

TessarlineApplication::TessarlineApplication(int& argc, char** argv)
    : QApplication(argc > 0 ? program_name_only : argc, argv) {}

void TessarlineApplication::ShowException(const QString& message) {
    QMessageBox::critical(activeWindow(), title_, message);
}

bool TessarlineApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ShowException(QString::fromUtf8(e.what()));
    } catch (...) {
        ShowException(QString());
    }
    return false;
}

TessarlineApplication* Application() {
    return qobject_cast<TessarlineApplication*>(qApp);
}
