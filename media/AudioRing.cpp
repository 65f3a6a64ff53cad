/*
 * Queues sound in chunks stamped with media positions and, when the device reads, lines the bytes
 * up with the running timeline. Pushes append at the back while drain consumes from the front,
 * dropping late sound, putting silence before early sound and copying the rest. One mutex guards
 * the queue, its count of unread bytes and the serial. A clear sets the serial that later pushes
 * must carry, so it has to come before the first push of a new serial.
 */
#include "AudioRing.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// The lower bounds of 1 keep the divisions by frame size and byte rate defined for an invalid
// format.
AudioRing::AudioRing(const QAudioFormat& format, std::shared_ptr<const Timeline> timeline,
                     std::shared_ptr<const MasterClock::Source> clock)
    : format_(format), timeline_(std::move(timeline)), clock_(std::move(clock)),
      bytes_per_frame_(std::max(1, format.bytesPerFrame())),
      bytes_per_second_(static_cast<double>(bytes_per_frame_) * std::max(1, format.sampleRate())) {
    open(QIODevice::ReadOnly);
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
    return head.position_s + static_cast<double>(head.offset) / bytes_per_second_;
}

void AudioRing::push(QByteArray data, double position_s, int serial) {
    std::lock_guard lock(mutex_);
    // Sound still arriving from before the last clear carries an older serial and is dropped, or
    // it would play at the new position.
    if (serial != serial_)
        return;
    queued_bytes_ += data.size();
    chunks_.push_back(Chunk{position_s, std::move(data), 0});
}

void AudioRing::clear(int serial) {
    std::lock_guard lock(mutex_);
    serial_ = serial;
    chunks_.clear();
    queued_bytes_ = 0;
}

// Drops whole chunks only: one that spans the position, or ends exactly on it, stays, and drain
// skips its late part.
void AudioRing::discardBefore(double position_s) {
    std::lock_guard lock(mutex_);
    while (!chunks_.empty()) {
        const Chunk& head = chunks_.front();
        if (head.position_s + static_cast<double>(head.data.size()) / bytes_per_second_ >=
            position_s)
            break;
        // Bytes before the offset were already taken off the count by drain.
        queued_bytes_ -= head.data.size() - head.offset;
        chunks_.pop_front();
    }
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
    const auto silence = [out](qint64 at, qint64 bytes) {
        std::memset(out + at, 0, static_cast<std::size_t>(bytes));
    };
    // While the timeline stands still the queue is left untouched, so the sound resumes where it
    // stopped.
    if (!timeline_->running()) {
        silence(0, max_bytes);
        return max_bytes;
    }
    const double heard_s = timeline_->position_s(now) + latency_s_.load(std::memory_order_relaxed);
    const auto frames = [this](double seconds) {
        return static_cast<qint64>(std::llround(seconds * bytes_per_second_ / bytes_per_frame_)) *
               bytes_per_frame_;
    };

    std::lock_guard lock(mutex_);
    qint64 written = 0;
    while (written < max_bytes) {
        if (chunks_.empty()) {
            silence(written, max_bytes - written);
            written = max_bytes;
            break;
        }
        Chunk& head = chunks_.front();
        const double head_s =
            head.position_s + static_cast<double>(head.offset) / bytes_per_second_;
        // Bytes further into this buffer are heard later, so the wanted position advances with
        // what is written.
        const double wanted_s = heard_s + static_cast<double>(written) / bytes_per_second_;
        const qint64 left = head.data.size() - head.offset;
        if (head_s < wanted_s - kToleranceSeconds) {
            // At 48000 Hz with 4-byte frames, a head 0.5 s late skips 24000 frames, 96000 bytes,
            // or what is left of the chunk. At least one frame goes, so the loop advances even
            // when the lag rounds to zero.
            const qint64 skip =
                std::clamp(frames(wanted_s - head_s), qint64{bytes_per_frame_}, left);
            head.offset += skip;
            queued_bytes_ -= skip;
        } else if (head_s > wanted_s + kToleranceSeconds) {
            const qint64 gap = std::clamp(frames(head_s - wanted_s), qint64{bytes_per_frame_},
                                          max_bytes - written);
            silence(written, gap);
            written += gap;
        } else {
            const qint64 take = std::min(left, max_bytes - written);
            std::memcpy(out + written, head.data.constData() + head.offset,
                        static_cast<std::size_t>(take));
            head.offset += take;
            queued_bytes_ -= take;
            written += take;
        }
        if (head.offset >= head.data.size())
            chunks_.pop_front();
    }
    return written;
}
