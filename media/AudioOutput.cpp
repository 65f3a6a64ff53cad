#include "AudioOutput.h"

#include "Logger.h"

#include <QAudioSink>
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
    sink_ = std::make_unique<QAudioSink>(device(), ring_->format());
    sink_->start(ring_.get());
    if (sink_->error() != QAudio::NoError) {
        LogMessage("Audio output could not start (error %d): playing silently",
                   static_cast<int>(sink_->error()));
        sink_.reset();
        return;
    }
    const int bytes_per_second = ring_->format().bytesForDuration(1000000);
    if (bytes_per_second > 0)
        ring_->setLatency(static_cast<double>(sink_->bufferSize()) / bytes_per_second);
}

AudioOutput::~AudioOutput() {
    if (sink_)
        sink_->stop();
}

bool AudioOutput::started() const {
    return sink_ != nullptr;
}
