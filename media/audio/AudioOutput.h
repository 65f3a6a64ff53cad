// Plays one player's AudioRing on the default audio device through Qt Multimedia. The device is
// fed on the SoundThread, so a UI thread held up by painting or a busy machine does not let it run
// dry. A device that goes away (its sound server stopped) or that is not there yet is tried again
// every so often, so the sound comes back once a device is there. Made, used and destroyed on one
// thread (the player's), whose event loop must run; not thread-safe.
#pragma once

#include "AudioRing.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>

class AudioOutput {
public:
    // How often a device that is gone, or refused to start, is tried again; and how often a
    // device that plays is looked at to see whether it still does.
    static constexpr int kRetryMs = 500;

    // Told on the owner's thread whenever the sound starts or stops reaching a device, after the
    // first try (see playing()).
    using PresenceHandler = std::function<void(bool present)>;

    // The device sound goes to now; null when the machine has none.
    static QAudioDevice device();
    // The format decoded audio is converted to: the device's own, or a stand-in without one.
    static QAudioFormat format();

    AudioOutput(std::shared_ptr<AudioRing> ring, PresenceHandler on_presence);
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // Whether the sound reaches a device now; while it does not, the player goes on silently.
    bool playing() const { return playing_; }
    // 0 (silent) to 1 (as recorded); kept for a device found later.
    void setVolume(double volume);

private:
    // Starts feeding the device; false when there is none or it does not start.
    bool open(const QAudioDevice& device, bool first_try);
    // Closes the device that plays, on the sound thread. A player that never found a device
    // never makes that thread.
    void close();
    // Every kRetryMs: notices that the device went away, or tries again to open one.
    void watch();

    const std::shared_ptr<AudioRing> ring_;
    const PresenceHandler on_presence_;
    std::unique_ptr<QAudioSink> sink_; // made, used and destroyed on the sound thread
    std::atomic<bool> lost_{false};    // the sink stopped with an error: its device went away
    bool playing_ = false;
    double volume_ = 1.0;
    QTimer watch_;
};
