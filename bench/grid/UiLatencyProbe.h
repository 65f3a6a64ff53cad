// Stands in for the user's keys while a grid plays: a thread of its own posts an event to the UI
// thread at a steady interval, as the window system hands over a key press, and the UI thread notes
// how long each waited before it was handled. What the overload part reads as key-to-effect
// latency. Made, read and destroyed on the UI thread; the posting thread touches nothing else.
#pragma once

#include "MasterClock.h"

#include <QObject>
#include <atomic>
#include <thread>
#include <vector>

class UiLatencyProbe : public QObject {
public:
    explicit UiLatencyProbe(int interval_ms);
    ~UiLatencyProbe() override;
    UiLatencyProbe(const UiLatencyProbe&) = delete;
    UiLatencyProbe& operator=(const UiLatencyProbe&) = delete;

    // The waits noted since the last call (or the start), ms.
    std::vector<double> takeLatencies();

protected:
    bool event(QEvent* event) override;

private:
    std::atomic<bool> stopping_{false};
    std::vector<double> latencies_ms_;
    std::thread poster_; // started last, joined first
};
