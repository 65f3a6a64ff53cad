/*
 * Runs callers' work on one lazily started, process-wide thread by queueing it to an object that
 * lives there.
 */
#include "SoundThread.h"

#include "ThreadName.h"

SoundThread& SoundThread::instance() {
    static SoundThread thread;
    return thread;
}

SoundThread::SoundThread() : context_(std::make_unique<QObject>()) {
    context_->moveToThread(&thread_);
    thread_.start();
    QMetaObject::invokeMethod(
        context_.get(), [] { ThreadName::setCurrent("audio output"); }, Qt::QueuedConnection);
}

SoundThread::~SoundThread() {
    thread_.quit();
    thread_.wait();
}

// Returns only once work has run; a call from the sound thread itself would deadlock.
void SoundThread::call(const std::function<void()>& work) {
    QMetaObject::invokeMethod(instance().context_.get(), work, Qt::BlockingQueuedConnection);
}
