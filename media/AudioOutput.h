// Plays one player's AudioRing on the default audio device through Qt Multimedia, from a thread of
// its own: the device is fed there, so a UI thread held up by painting or a busy machine does not
// let it run dry. Made and destroyed on one thread (the player's); not thread-safe.
#pragma once

#include "AudioRing.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QObject>
#include <QThread>
#include <functional>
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
    // Runs on the output thread and waits until it has run.
    void onThread(const std::function<void()>& work);

    std::shared_ptr<AudioRing> ring_;
    QThread thread_;
    QObject context_;                  // lives on thread_: what work is queued to
    std::unique_ptr<QAudioSink> sink_; // made, used and destroyed on thread_
    bool started_ = false;             // written on thread_ while the owner waits
};
