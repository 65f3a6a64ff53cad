/*
 * Nests an event loop that a single-shot timer quits after ms.
 */
#include "RunEventLoop.h"

#include <QEventLoop>
#include <QTimer>

namespace benchsupport {

void runEventLoop(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace benchsupport
