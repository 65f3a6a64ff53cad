// The one thread on which every audio output opens, feeds and closes its device. Qt's connection
// to the sound server (PulseAudio's), which all devices share, is made on the thread that first
// opens a device, and it reconnects after the server went away only through that thread's event
// loop: a thread that ended with its output left the sound gone for good. So the thread is made
// with the first device opened and lives as long as the process. Thread-safe.
#pragma once

#include <QObject>
#include <QThread>
#include <condition_variable>
#include <functional>
#include <mutex>

class SoundThread : public QObject {
public:
    // Runs work on the sound thread and returns once it has run. Never called on that thread.
    static void call(const std::function<void()>& work);

    ~SoundThread() override;
    SoundThread(const SoundThread&) = delete;
    SoundThread& operator=(const SoundThread&) = delete;

protected:
    // On the sound thread: runs the work handed over, woken by an event posted with it.
    bool event(QEvent* event) override;

private:
    SoundThread();
    static SoundThread& instance();

    QThread thread_;
    std::mutex calls_mutex_; // one call at a time
    // The work is handed over under this lock, not in the event that wakes the thread: the
    // hand-over is then plain to see also for tools that do not see inside Qt.
    std::mutex mutex_;
    std::condition_variable done_;
    const std::function<void()>* work_ = nullptr; // guarded by mutex_; cleared once it has run
};
