// The one thread on which every audio output opens, feeds and closes its device. Qt's connection
// to the sound server (PulseAudio's), which all devices share, is made on the thread that first
// opens a device, and it reconnects after the server went away only through that thread's event
// loop: a thread that ended with its output left the sound gone for good. So the thread is made
// with the first device opened and lives as long as the process. Thread-safe.
#pragma once

#include <QObject>
#include <QThread>
#include <functional>
#include <memory>

class SoundThread {
public:
    // Runs work on the sound thread and returns once it has run. Never called on that thread.
    static void call(const std::function<void()>& work);

    ~SoundThread();
    SoundThread(const SoundThread&) = delete;
    SoundThread& operator=(const SoundThread&) = delete;

private:
    SoundThread();
    static SoundThread& instance();

    QThread thread_;
    std::unique_ptr<QObject> context_; // lives on thread_: what work is queued to
};
