// Turns SIGTERM, SIGINT and SIGHUP into a logged, orderly quit of the event loop, so that the main
// window is destroyed normally and finishes its log. At most one at a time, on the UI thread: the
// handlers write to one pipe of the process; the destructor restores the default handlers.
#pragma once

#include <QObject>

class QSocketNotifier;

class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

private:
    void onSignal();

    QSocketNotifier* notifier_ = nullptr;
};
