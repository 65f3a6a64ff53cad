// Plays one player's AudioRing on the default audio device through Qt Multimedia, from a thread of
// its own: the device is fed there, so a UI thread held up by painting or a busy machine does not
// let it run dry. Made and destroyed on one thread (the player's); not thread-safe.
#pragma once

#include "AudioRing.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QThread>
#include <condition_variable>
#include <memory>
#include <mutex>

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
    bool started() const { return started_; }

private:
    enum class State { Starting, Playing, Failed, Finished };
    // The output thread: opens the device, feeds it until told to quit, closes it.
    void run();
    void setState(State state);

    const std::shared_ptr<AudioRing> ring_;
    std::unique_ptr<QThread> thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    State state_ = State::Starting; // guarded by mutex_
    bool started_ = false;          // the owner's own
};
