// The sound stage of one player, run on its audio thread while sound is wanted: decodes the
// packets the read thread queues, resamples them into the output format, stretches them to the
// timeline's rate keeping their pitch, and keeps the AudioRing a little ahead of the timeline
// (draining it on the clock itself when no device plays it). When the rate changes, the sound
// from the picture on is stretched again from what was decoded. Made for each time sound is
// wanted and freed once it is not, with its decoder and thread, so that a cell not heard holds
// none. Not thread-safe: run() on the audio thread only, stop() on any thread; everything it
// shares is thread-safe.
#pragma once

#include "AudioRing.h"
#include "FailureLog.h"
#include "FfmpegPtr.h"
#include "FrameResampler.h"
#include "MasterClock.h"
#include "MediaInput.h"
#include "PacketQueue.h"
#include "PlaybackControls.h"
#include "PlaybackCounters.h"
#include "TempoFilter.h"
#include "Timeline.h"

#include <QAudioFormat>
#include <atomic>
#include <deque>
#include <memory>

class AudioDecoder {
public:
    AudioDecoder(MediaInput::Stream stream, double start_s, QAudioFormat format,
                 PacketQueue& packets, AudioRing& ring, PlaybackControls& controls,
                 const Timeline& timeline, const MasterClock::Source& clock,
                 PlaybackCounters& counters, FailureLog& failures);
    ~AudioDecoder();
    AudioDecoder(const AudioDecoder&) = delete;
    AudioDecoder& operator=(const AudioDecoder&) = delete;

    // Audio thread: decodes until stopped or the engine is aborted.
    void run();
    // Makes run() return soon, wherever it waits.
    void stop();

private:
    // Resampled sound not yet passed by the timeline, as decoded.
    struct Decoded {
        QByteArray data;
        double position_s = 0.0;
    };

    void deliver(const AVFrame& frame, double position_s);
    // Stretches resampled sound to the rate and queues it in the ring.
    void play(const QByteArray& data, double position_s);
    // Takes the timeline's rate on when it changed: the ring's sound is dropped and what was
    // decoded from the timeline's position on is played again at the new rate.
    void followRate();
    // Forgets the sound decoded so far: what comes next does not follow on from it.
    void restartSound();
    // A tempo filter afresh for the rate; none at normal speed, or when it cannot be made.
    void makeTempo();
    // Sets the resampler up for the frame's format when that changed; false when it cannot be.
    bool resamplerFor(const AVFrame& frame);
    // Waits until the ring has room; false when the seek became stale, sound was switched off,
    // the rate changed or the stage is to stop.
    bool waitForRoom();
    // Stopped, aborted, or sound switched off: the stage ends then, and nothing more it takes
    // is heard.
    bool stopped() const {
        return stopped_.load() || controls_.aborted() || !controls_.audioEnabled();
    }

    const MediaInput::Stream stream_;
    const double start_s_;
    const QAudioFormat format_;
    PacketQueue& packets_;
    AudioRing& ring_;
    PlaybackControls& controls_;
    const Timeline& timeline_;
    const MasterClock::Source& clock_;
    PlaybackCounters& counters_;
    FailureLog& failures_;

    int serial_ = -1;
    double target_s_ = 0.0;
    FrameResampler resampler_;
    // The rate the sound is stretched to, and the filter that does it (none at normal speed).
    double rate_ = 1.0;
    std::unique_ptr<TempoFilter> tempo_;
    std::deque<Decoded> decoded_;
    std::atomic<bool> stopped_{false};
};
