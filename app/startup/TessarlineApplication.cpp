/*
 * Starts Qt with an argument count of its own, shows errors over the active window and finds the
 * running application again through qApp.
 */
#include "TessarlineApplication.h"

#include <QMessageBox>

namespace {
// QApplication keeps a reference to the count it is given, so this one must live as long as the
// application.
int program_name_only = 1;
} // namespace

TessarlineApplication::TessarlineApplication(int& argc, char** argv)
    : QApplication(argc > 0 ? program_name_only : argc, argv) {}

void TessarlineApplication::ShowException(const QString& message) {
    QMessageBox::critical(activeWindow(), title_, message);
}

TessarlineApplication* Application() {
    return qobject_cast<TessarlineApplication*>(qApp);
}
