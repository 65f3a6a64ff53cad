#include "AudioOutput.h"

#include "Logger.h"
#include "ThreadName.h"

#include <QAudioSink>
#include <QEventLoop>
#include <QMediaDevices>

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
    thread_.reset(QThread::create([this] { run(); }));
    thread_->start();
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return state_ != State::Starting; });
    started_ = state_ == State::Playing;
}

AudioOutput::~AudioOutput() {
    if (!thread_)
        return;
    thread_->quit();
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return state_ == State::Finished; });
    }
    thread_->wait();
}

void AudioOutput::setState(State state) {
    // Told under the lock: once the owner sees the state, nothing here touches the object any more.
    std::lock_guard lock(mutex_);
    state_ = state;
    changed_.notify_all();
}

void AudioOutput::run() {
    ThreadName::setCurrent("audio output");
    auto sink = std::make_unique<QAudioSink>(device(), ring_->format());
    // The sound taken but not yet played decides when the next sound is heard. How much the
    // device holds is not a fixed figure: it is filled in blocks of its own choosing, and its
    // buffer size counted as the delay put the sound up to a block and more ahead of its
    // pictures.
    ring_->setPlayedSource(
        [sink = sink.get()] { return static_cast<double>(sink->processedUSecs()) / 1e6; });
    sink->start(ring_.get());
    if (sink->error() != QAudio::NoError) {
        LogMessage("Audio output could not start (error %d): playing silently",
                   static_cast<int>(sink->error()));
        ring_->setPlayedSource({});
        sink.reset();
        setState(State::Failed);
    } else {
        setState(State::Playing);
        // Until the owner quits the thread (also when it did so already).
        QEventLoop loop;
        loop.exec();
        sink->stop();
        ring_->setPlayedSource({});
        sink.reset();
    }
    setState(State::Finished);
}
