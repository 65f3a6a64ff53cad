#include "AudioRing.h"

#include <algorithm>
#include <cmath>
#include <cstring>

AudioRing::AudioRing(const QAudioFormat& format, std::shared_ptr<const Timeline> timeline,
                     std::shared_ptr<const MasterClock::Source> clock)
    : format_(format), timeline_(std::move(timeline)), clock_(std::move(clock)),
      bytes_per_frame_(std::max(1, format.bytesPerFrame())),
      bytes_per_second_(static_cast<double>(bytes_per_frame_) * std::max(1, format.sampleRate())) {
    // Unbuffered: a buffered QIODevice reads ahead in blocks of 16 KiB (85 ms of 48 kHz stereo)
    // and keeps what the device has not asked for yet. Those bytes pass drain() before they reach
    // the device, so its latency was counted short by them, and a device started after another
    // (sound switched off and on) first played what was left over from before: the sound of a
    // player unmuted again came up to 85 ms late, and stayed so.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

double AudioRing::queued_s() const {
    std::lock_guard lock(mutex_);
    return static_cast<double>(queued_bytes_) / bytes_per_second_;
}

std::optional<double> AudioRing::headPosition_s() const {
    std::lock_guard lock(mutex_);
    if (chunks_.empty())
        return std::nullopt;
    const Chunk& head = chunks_.front();
    return head.position_s + head.media_s(head.offset, bytes_per_second_);
}

void AudioRing::push(QByteArray data, double position_s, int serial, double rate) {
    std::lock_guard lock(mutex_);
    if (serial != serial_)
        return;
    queued_bytes_ += data.size();
    chunks_.push_back(Chunk{position_s, std::move(data), 0, rate});
}

void AudioRing::clear(int serial) {
    std::lock_guard lock(mutex_);
    serial_ = serial;
    chunks_.clear();
    queued_bytes_ = 0;
    flowing_ = false;
}

void AudioRing::drop() {
    std::lock_guard lock(mutex_);
    chunks_.clear();
    queued_bytes_ = 0;
    flowing_ = false;
}

void AudioRing::discardBefore(double position_s) {
    std::lock_guard lock(mutex_);
    while (!chunks_.empty()) {
        const Chunk& head = chunks_.front();
        if (head.position_s + head.media_s(head.data.size(), bytes_per_second_) >= position_s)
            break;
        queued_bytes_ -= head.data.size() - head.offset;
        chunks_.pop_front();
    }
}

void AudioRing::setPlayedSource(std::function<double()> played_s) {
    std::lock_guard lock(mutex_);
    played_s_ = std::move(played_s);
    drained_bytes_ = 0;
    account_running_ = false;
    last_read_.reset();
}

qint64 AudioRing::bytesAvailable() const {
    // The device may always read: silence fills whatever is not due yet.
    return QIODevice::bytesAvailable() + bytes_per_frame_ * 1024;
}

qint64 AudioRing::readData(char* data, qint64 max_bytes) {
    return drain(data, max_bytes);
}

qint64 AudioRing::drain(char* out, qint64 max_bytes) {
    max_bytes -= max_bytes % bytes_per_frame_;
    if (max_bytes <= 0)
        return 0;
    const auto now = clock_->now();
    std::function<double()> played_s;
    qint64 drained_bytes = 0;
    MasterClock::TimePoint first_drained_at;
    {
        std::lock_guard lock(mutex_);
        if (drained_bytes_ == 0)
            first_drained_at_ = now;
        played_s = played_s_;
        drained_bytes = drained_bytes_;
        first_drained_at = first_drained_at_;
        drained_bytes_ += max_bytes;
    }
    // Asked outside the lock: the device answers under its own.
    const std::optional<double> played = played_s ? std::optional(played_s()) : std::nullopt;
    const double since_first_s = MasterClock::secondsBetween(first_drained_at, now);
    // What the device took before and has not played yet is heard first. It cannot have played
    // more than the time since it took its first sound; some devices (PulseAudio's through Qt)
    // tell more at first, guessing on from stale timing, which would start the sound late.
    const double latency_s =
        played ? std::max(0.0, static_cast<double>(drained_bytes) / bytes_per_second_ -
                                   std::min(*played, since_first_s))
               : 0.0;
    // When the first of these bytes is heard; the timeline may start or stop before then.
    const auto heard_at = MasterClock::after(now, latency_s);
    const auto silence = [out](qint64 at, qint64 bytes) {
        std::memset(out + at, 0, static_cast<std::size_t>(bytes));
    };
    const auto frames = [this](double seconds) {
        return static_cast<qint64>(std::llround(seconds * bytes_per_second_ / bytes_per_frame_)) *
               bytes_per_frame_;
    };

    std::lock_guard lock(mutex_);
    if (played && !account_running_) {
        // The device's account of what it has played is believed once it is seen moving on with
        // time between two reads: PulseAudio's through Qt stands still for a while after a stream
        // (re)starts, at what it was handed at first, and sound started on it came up to some
        // 40 ms late. A device whose account never moves is believed after a while all the same.
        if (last_read_) {
            const double between_s = MasterClock::secondsBetween(last_read_->at, now);
            account_running_ = between_s >= kAccountCheckSeconds &&
                               *played - last_read_->played_s >= between_s / 2;
        }
        last_read_ = PlayedRead{now, *played};
    }
    // A device just started first plays a little silence: until it runs, what it tells of its
    // progress is a guess, and sound started on the guess would stay that far off.
    const bool warming_up =
        played && (since_first_s < kWarmUpSeconds ||
                   (!account_running_ && since_first_s < kLongestWarmUpSeconds));
    if (!timeline_->running() || warming_up) {
        silence(0, max_bytes);
        flowing_ = false;
        return max_bytes;
    }
    qint64 written = 0;
    while (written < max_bytes) {
        if (chunks_.empty()) {
            silence(written, max_bytes - written);
            flowing_ = false;
            break;
        }
        Chunk& head = chunks_.front();
        const double head_s = head.position_s + head.media_s(head.offset, bytes_per_second_);
        const auto cursor =
            MasterClock::after(heard_at, static_cast<double>(written) / bytes_per_second_);
        const double wanted_s = timeline_->position_s(cursor);
        // Sound that flows on may stray from the clock a little before it is put right, so that
        // it is not cut up for every small unevenness; sound that starts (after silence, a seek
        // or a pause) starts right on the clock. In seconds of sound, as heard.
        const double tolerance_s = flowing_ ? kToleranceSeconds : 1.0 / format_.sampleRate();
        const qint64 left = head.data.size() - head.offset;
        // How long before the clock reaches the sound, however long it is held before that.
        const std::optional<MasterClock::TimePoint> due = timeline_->dueTime(head_s);
        const double early_s =
            due ? MasterClock::secondsBetween(cursor, *due) : (head_s - wanted_s) / head.rate;
        if (head_s < wanted_s - tolerance_s * head.rate) {
            const qint64 skip =
                std::clamp(frames((wanted_s - head_s) / head.rate), qint64{bytes_per_frame_}, left);
            head.offset += skip;
            queued_bytes_ -= skip;
        } else if (early_s > tolerance_s) {
            const qint64 gap =
                std::clamp(frames(early_s), qint64{bytes_per_frame_}, max_bytes - written);
            silence(written, gap);
            written += gap;
            flowing_ = false;
        } else {
            const qint64 take = std::min(left, max_bytes - written);
            std::memcpy(out + written, head.data.constData() + head.offset,
                        static_cast<std::size_t>(take));
            head.offset += take;
            queued_bytes_ -= take;
            written += take;
            flowing_ = true;
        }
        if (head.offset >= head.data.size())
            chunks_.pop_front();
    }
    return max_bytes;
}
