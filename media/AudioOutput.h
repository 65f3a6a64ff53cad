// Plays one player's AudioRing on the default audio device through Qt Multimedia. Lives on the
// UI thread (the device pulls from the ring there). Not thread-safe.
#pragma once

#include "AudioRing.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <memory>

class QAudioSink;

class AudioOutput {
public:
    // The device sound goes to; null when the machine has none.
    static QAudioDevice device();
    // The format decoded audio is converted to: the device's own, or a stand-in without one.
    static QAudioFormat format();

    explicit AudioOutput(std::shared_ptr<AudioRing> ring);
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // False when the device refused to start; the player then goes on silently.
    bool started() const;

private:
    std::shared_ptr<AudioRing> ring_;
    std::unique_ptr<QAudioSink> sink_;
};
