// Turns SIGTERM, SIGINT and SIGHUP into an orderly quit of the event loop, so that the main window
// is destroyed normally and the extracted channels are deleted. Create one, on the UI thread.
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
