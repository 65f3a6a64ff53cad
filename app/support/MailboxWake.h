// Wakes the UI thread to take what a mailbox holds: a queued call by name, so that nothing the
// posting thread builds is read on the UI thread (a functor made on a worker and run on the UI
// thread hands memory across through Qt's own locking, which sanitizers do not see). Post from any
// thread; made and destroyed on the UI thread, where its calls run.
#pragma once

#include <QObject>
#include <functional>

class MailboxWake : public QObject {
    Q_OBJECT
public:
    // take: called on the UI thread for every wake that arrives.
    explicit MailboxWake(std::function<void()> take);

    void Post();

private:
    Q_INVOKABLE void Take();

    const std::function<void()> Taken; // set once on the UI thread, then only read there
};
