#include "AudioOutput.h"

#include "Logger.h"
#include "ThreadName.h"

#include <QAudioSink>
#include <QMediaDevices>
#include <QMetaObject>

QAudioDevice AudioOutput::device() {
    // Asked once: every player uses the same device, and asking is not free.
    static const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    return device;
}

QAudioFormat AudioOutput::format() {
    QAudioFormat format;
    if (!device().isNull())
        format = device().preferredFormat();
    if (!format.isValid()) {
        format.setSampleRate(48000);
        format.setChannelCount(2);
        format.setSampleFormat(QAudioFormat::Int16);
    }
    return format;
}

AudioOutput::AudioOutput(std::shared_ptr<AudioRing> ring) : ring_(std::move(ring)) {
    if (device().isNull())
        return;
    thread_.start();
    context_.moveToThread(&thread_);
    onThread([this] {
        ThreadName::setCurrent("audio output");
        sink_ = std::make_unique<QAudioSink>(device(), ring_->format());
        // The sound taken but not yet played decides when the next sound is heard. How much the
        // device holds is not a fixed figure: it is filled in blocks of its own choosing, and its
        // buffer size counted as the delay put the sound up to a block and more ahead of its
        // pictures.
        ring_->setPlayedSource(
            [sink = sink_.get()] { return static_cast<double>(sink->processedUSecs()) / 1e6; });
        sink_->start(ring_.get());
        if (sink_->error() != QAudio::NoError) {
            LogMessage("Audio output could not start (error %d): playing silently",
                       static_cast<int>(sink_->error()));
            ring_->setPlayedSource({});
            sink_.reset();
            return;
        }
        started_ = true;
    });
}

AudioOutput::~AudioOutput() {
    if (!thread_.isRunning())
        return;
    onThread([this] {
        if (!sink_)
            return;
        sink_->stop();
        ring_->setPlayedSource({});
        sink_.reset();
    });
    // The context comes back to this thread, where it is destroyed, before its own one ends.
    QThread* const owner = QThread::currentThread();
    onThread([this, owner] { context_.moveToThread(owner); });
    thread_.quit();
    thread_.wait();
}

bool AudioOutput::started() const {
    return started_;
}

void AudioOutput::onThread(const std::function<void()>& work) {
    QMetaObject::invokeMethod(&context_, work, Qt::BlockingQueuedConnection);
}
