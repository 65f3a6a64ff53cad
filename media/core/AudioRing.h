// Decoded audio in the output format, waiting to be heard, each chunk tagged with its media
// position and the rate it was stretched to (media seconds per second of sound). The audio thread
// pushes; the device pulls through QIODevice (on the thread the audio sink lives on), or, with no
// device, the audio thread drains it on the clock itself. Reading keeps the sound within a small
// window of the player's timeline: audio that is late is skipped, audio that is early waits behind
// silence. Thread-safe.
#pragma once

#include "Timeline.h"

#include <QAudioFormat>
#include <QByteArray>
#include <QIODevice>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class AudioRing : public QIODevice {
    Q_OBJECT
public:
    // How far sound that flows on may stray from the picture (seconds of sound) before it is
    // skipped or padded: a
    // little unevenness in the device's account is not worth a cut, but sound started on an
    // account that was off is put right once the account is right.
    static constexpr double kToleranceSeconds = 0.02;
    // How long a device that has just started plays silence before sound, at least; and at most,
    // while its account of what it has played is not yet seen moving on.
    static constexpr double kWarmUpSeconds = 0.1;
    static constexpr double kLongestWarmUpSeconds = 0.4;
    // Two reads of the device's account at least this far apart tell whether it moves on.
    static constexpr double kAccountCheckSeconds = 0.01;

    // clock: where the time is read that the timeline is asked about.
    AudioRing(const QAudioFormat& format, std::shared_ptr<const Timeline> timeline,
              std::shared_ptr<const MasterClock::Source> clock = MasterClock::steady());

    const QAudioFormat& format() const { return format_; }
    double queued_s() const;
    // Where the oldest sound still queued lies; none when the ring is empty.
    std::optional<double> headPosition_s() const;
    // Audio decoded after the seek with this serial, holding the media from position_s on at
    // `rate` media seconds per second of sound; dropped when the ring was cleared for a newer
    // seek since.
    void push(QByteArray data, double position_s, int serial, double rate = 1.0);
    // Empties the ring; from now on only audio of this seek serial is taken.
    void clear(int serial);
    // Empties the ring, taking audio of the same seek on (its sound is to be heard at another
    // rate).
    void drop();
    // How much of the sound drained from now on the device has played, in seconds: what it has
    // taken but not yet played is heard before the next sound drained. Set by the device's owner
    // before the device starts reading, cleared before it goes; called while draining, on the
    // thread that drains.
    void setPlayedSource(std::function<double()> played_s);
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
        double rate = 1.0;
        // The media time `bytes` of sound hold.
        double media_s(qint64 bytes, double bytes_per_second) const {
            return static_cast<double>(bytes) / bytes_per_second * rate;
        }
    };

    const QAudioFormat format_;
    const std::shared_ptr<const Timeline> timeline_;
    const std::shared_ptr<const MasterClock::Source> clock_;
    const int bytes_per_frame_;
    const double bytes_per_second_;
    mutable std::mutex mutex_;
    std::deque<Chunk> chunks_;                // guarded by mutex_
    qint64 queued_bytes_ = 0;                 // guarded by mutex_
    std::function<double()> played_s_;        // guarded by mutex_
    qint64 drained_bytes_ = 0;                // guarded by mutex_; since played_s_ was set
    MasterClock::TimePoint first_drained_at_; // guarded by mutex_; since played_s_ was set
    struct PlayedRead {
        MasterClock::TimePoint at;
        double played_s = 0.0;
    };
    std::optional<PlayedRead> last_read_; // guarded by mutex_; the device's account, read last
    bool account_running_ = false;        // guarded by mutex_; that account was seen moving on
    int serial_ = 0;                      // guarded by mutex_
    bool flowing_ = false; // guarded by mutex_; the last bytes drained were sound, not silence
};
