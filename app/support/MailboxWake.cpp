/*
 * Post queues a call to Take by its name, which must match the Q_INVOKABLE method.
 */
#include "MailboxWake.h"

#include <QMetaObject>

MailboxWake::MailboxWake(std::function<void()> take) : Taken(std::move(take)) {}

void MailboxWake::Post() {
    QMetaObject::invokeMethod(this, "Take", Qt::QueuedConnection);
}

void MailboxWake::Take() {
    Taken();
}
