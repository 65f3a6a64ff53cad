/*
 * A caller leaves a pointer to its function, posts an event to this object and sleeps until
 * event() has run the function on the thread and cleared the pointer.
 */
#include "SoundThread.h"

#include "ThreadName.h"

#include <QCoreApplication>
#include <QEvent>

SoundThread& SoundThread::instance() {
    static SoundThread thread;
    return thread;
}

SoundThread::SoundThread() {
    // Without this, posted events would go to the creating thread's loop.
    moveToThread(&thread_);
    thread_.start();
}

SoundThread::~SoundThread() {
    thread_.quit();
    thread_.wait();
}

void SoundThread::call(const std::function<void()>& work) {
    SoundThread& thread = instance();
    std::lock_guard call(thread.calls_mutex_);
    std::unique_lock lock(thread.mutex_);
    thread.work_ = &work;
    QCoreApplication::postEvent(&thread, new QEvent(QEvent::User));
    // Waiting releases mutex_, without which event() could not run the work.
    thread.done_.wait(lock, [&] { return thread.work_ == nullptr; });
}

bool SoundThread::event(QEvent* event) {
    // Whatever the event, work handed over is run: the event itself is Qt's to read.
    {
        std::lock_guard lock(mutex_);
        if (work_) {
            ThreadName::setCurrent("audio output");
            (*work_)();
            work_ = nullptr;
            done_.notify_all();
        }
    }
    return QObject::event(event);
}
