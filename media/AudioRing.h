// Decoded audio in the output format, waiting to be heard, each chunk tagged with its media
// position. The audio thread pushes; the device pulls through QIODevice (on the thread the audio
// sink lives on), or, with no device, the audio thread drains it on the clock itself. Reading
// keeps the sound within a small window of the player's timeline: audio that is late is skipped,
// audio that is early waits behind silence. Thread-safe.
#pragma once

#include "Timeline.h"

#include <QAudioFormat>
#include <QByteArray>
#include <QIODevice>
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

class AudioRing : public QIODevice {
    Q_OBJECT
public:
    // How far sound may be from the picture before it is skipped or padded.
    static constexpr double kToleranceSeconds = 0.04;

    // clock: where the time is read that the timeline is asked about.
    AudioRing(const QAudioFormat& format, std::shared_ptr<const Timeline> timeline,
              std::shared_ptr<const MasterClock::Source> clock = MasterClock::steady());

    const QAudioFormat& format() const { return format_; }
    double queued_s() const;
    // Where the oldest sound still queued lies; none when the ring is empty.
    std::optional<double> headPosition_s() const;
    // Audio decoded after the seek with this serial; dropped when the ring was cleared for a
    // newer seek since.
    void push(QByteArray data, double position_s, int serial);
    // Empties the ring; from now on only audio of this seek serial is taken.
    void clear(int serial);
    // Time between handing bytes to the device and hearing them; set by the device's owner.
    void setLatency(double latency_s) { latency_s_.store(latency_s, std::memory_order_relaxed); }
    // Fills out with what is due now, padded with silence; returns the bytes written.
    qint64 drain(char* out, qint64 max_bytes);
    // Drops whole chunks that end before position_s: how audio is consumed with no device.
    void discardBefore(double position_s);

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char* data, qint64 max_bytes) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    struct Chunk {
        double position_s = 0.0;
        QByteArray data;
        qint64 offset = 0;
    };

    const QAudioFormat format_;
    const std::shared_ptr<const Timeline> timeline_;
    const std::shared_ptr<const MasterClock::Source> clock_;
    const int bytes_per_frame_;
    const double bytes_per_second_;
    std::atomic<double> latency_s_{0.0};
    mutable std::mutex mutex_;
    std::deque<Chunk> chunks_; // guarded by mutex_
    qint64 queued_bytes_ = 0;  // guarded by mutex_
    int serial_ = 0;           // guarded by mutex_
};
