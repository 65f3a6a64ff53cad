#include "AudioDecoder.h"

#include "FfmpegError.h"
#include "MediaTime.h"
#include "TimingRules.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace {

// Decoded audio kept ahead of the device.
constexpr double kAudioAheadSeconds = 0.3;
// Once the ring is full, the audio thread sleeps until it has drained to this much and then
// refills it in one go, rather than waking for every chunk the device takes.
constexpr double kAudioRefillSeconds = 0.15;

AVSampleFormat sampleFormatOf(const QAudioFormat& format) {
    switch (format.sampleFormat()) {
    case QAudioFormat::UInt8:
        return AV_SAMPLE_FMT_U8;
    case QAudioFormat::Int32:
        return AV_SAMPLE_FMT_S32;
    case QAudioFormat::Float:
        return AV_SAMPLE_FMT_FLT;
    default:
        return AV_SAMPLE_FMT_S16;
    }
}

} // namespace

AudioDecoder::AudioDecoder(MediaInput::Stream stream, double start_s, QAudioFormat format,
                           PacketQueue& packets, AudioRing& ring, PlaybackControls& controls,
                           const Timeline& timeline, const MasterClock::Source& clock,
                           PlaybackCounters& counters, FailureLog& failures)
    : stream_(std::move(stream)), start_s_(start_s), format_(format), packets_(packets),
      ring_(ring), controls_(controls), timeline_(timeline), clock_(clock), counters_(counters),
      failures_(failures),
      resampler_(format.channelCount(), sampleFormatOf(format), format.sampleRate()) {}

AudioDecoder::~AudioDecoder() = default;

bool AudioDecoder::waitForRoom() {
    for (;;) {
        const std::uint64_t seen = controls_.stageChanges();
        if (stopped() || controls_.stale(serial_) || timeline_.rate() != rate_)
            return false;
        if (!controls_.audioDevicePresent())
            ring_.discardBefore(timeline_.position_s(clock_.now()) -
                                AudioRing::kToleranceSeconds * rate_);
        // Sound queued from before the clock's position is skipped, not heard: it is no lead.
        // (Switched on, the sound is decoded from a little before the picture; counting that
        // part, the decoder slept while the device ran dry.)
        const std::optional<double> head_s = ring_.headPosition_s();
        const double queued_s =
            ring_.queued_s() -
            (head_s ? std::max(0.0, timeline_.position_s(clock_.now()) - *head_s) / rate_ : 0.0);
        if (queued_s < kAudioAheadSeconds)
            return true;
        // The ring drains with the clock, so it reaches the refill mark this much later.
        controls_.waitStage(seen, MasterClock::after(clock_.now(), queued_s - kAudioRefillSeconds));
    }
}

bool AudioDecoder::resamplerFor(const AVFrame& frame) {
    std::string failure;
    if (resampler_.forFrame(frame, failure))
        return true;
    // Every frame of this format would fail alike: said once, counted for each.
    if (!failure.empty())
        failures_.note("audio cannot be converted: " + failure);
    return false;
}

void AudioDecoder::deliver(const AVFrame& frame, double position_s) {
    const double frame_s = frame.sample_rate > 0 ? double(frame.nb_samples) / frame.sample_rate : 0;
    if (timing::soundBeforeTarget(position_s, frame_s, target_s_))
        return;
    if (!resamplerFor(frame)) {
        PlaybackCounters::count(counters_.conversion_failures);
        return;
    }
    const int bytes_per_frame = std::max(1, format_.bytesPerFrame());
    const int capacity = swr_get_out_samples(resampler_.current(), frame.nb_samples);
    if (capacity <= 0)
        return;
    QByteArray data(capacity * bytes_per_frame, Qt::Uninitialized);
    auto* out = reinterpret_cast<uint8_t*>(data.data());
    const int converted =
        swr_convert(resampler_.current(), &out, capacity,
                    const_cast<const uint8_t**>(frame.extended_data), frame.nb_samples);
    if (converted < 0) {
        PlaybackCounters::count(counters_.conversion_failures);
        failures_.note("audio cannot be converted: " + ffmpeg::errorText(converted));
        return;
    }
    if (converted == 0)
        return;
    data.resize(converted * bytes_per_frame);
    followRate();
    // Kept until the timeline has passed it, to be stretched again should the rate change.
    const double now_s = timeline_.position_s(clock_.now());
    while (!decoded_.empty() &&
           decoded_.front().position_s + static_cast<double>(decoded_.front().data.size()) /
                                             bytes_per_frame / format_.sampleRate() <
               now_s)
        decoded_.pop_front();
    decoded_.push_back({data, position_s});
    play(data, position_s);
}

void AudioDecoder::play(const QByteArray& data, double position_s) {
    if (!tempo_) {
        if (waitForRoom()) {
            ring_.push(data, position_s, serial_);
            counters_.audio_position_s.store(position_s, std::memory_order_relaxed);
        }
        return;
    }
    for (TempoFilter::Piece& piece : tempo_->push(data, position_s)) {
        if (!waitForRoom())
            return;
        counters_.audio_position_s.store(piece.position_s, std::memory_order_relaxed);
        ring_.push(std::move(piece.data), piece.position_s, serial_, rate_);
    }
}

void AudioDecoder::followRate() {
    const double rate = timeline_.rate();
    if (rate == rate_)
        return;
    rate_ = rate;
    makeTempo();
    ring_.drop();
    // The picture's sound on, as heard from now on.
    const int bytes_per_frame = std::max(1, format_.bytesPerFrame());
    const double from_s = timeline_.position_s(clock_.now());
    for (const Decoded& sound : decoded_) {
        const auto skipped =
            std::clamp<qsizetype>(static_cast<qsizetype>(std::llround((from_s - sound.position_s) *
                                                                      format_.sampleRate())) *
                                      bytes_per_frame,
                                  0, sound.data.size());
        if (skipped == sound.data.size())
            continue;
        play(sound.data.mid(skipped),
             sound.position_s +
                 static_cast<double>(skipped / bytes_per_frame) / format_.sampleRate());
        if (timeline_.rate() != rate_ || controls_.stale(serial_))
            return;
    }
}

void AudioDecoder::restartSound() {
    decoded_.clear();
    makeTempo();
}

void AudioDecoder::makeTempo() {
    tempo_.reset();
    if (rate_ == 1.0)
        return;
    tempo_ = std::make_unique<TempoFilter>(sampleFormatOf(format_), format_.sampleRate(),
                                           format_.channelCount(), rate_);
    if (!tempo_->failure().empty()) {
        // Every sound would fail alike: said once; unstretched, it is heard in pieces, in step.
        failures_.note("sound cannot be stretched: " + tempo_->failure());
        tempo_.reset();
    }
}

void AudioDecoder::stop() {
    stopped_.store(true);
    // Seen by a waiter however far it has got: the wait for packets comes back woken, a wait for
    // room sees a change counted after it looked.
    packets_.wake();
    controls_.notifyAll();
}

void AudioDecoder::run() {
    AVCodecContext* codec = stream_.codec.get();
    auto frame = ffmpeg::makeFrame();
    PacketQueue::Item item;
    while (!stopped()) {
        const int rc = avcodec_receive_frame(codec, frame.get());
        if (rc == 0) {
            PlaybackCounters::count(counters_.audio_frames_decoded);
            const std::int64_t ts = ffmpeg::timestampOf(*frame);
            if (ts != AV_NOPTS_VALUE && !controls_.stale(serial_))
                deliver(*frame, ffmpeg::secondsOf(ts, stream_.time_base, start_s_));
            av_frame_unref(frame.get());
            continue;
        }
        if (rc == AVERROR_EOF) {
            avcodec_flush_buffers(codec);
        } else if (rc != AVERROR(EAGAIN)) {
            PlaybackCounters::count(counters_.decode_failures);
            failures_.note("a sound frame cannot be decoded: " + ffmpeg::errorText(rc));
        }
        const PacketQueue::Taken taken = packets_.take(item);
        if (taken == PacketQueue::Taken::Aborted)
            break;
        if (taken == PacketQueue::Taken::Woken)
            continue;
        if (item.serial != serial_) {
            if (item.serial != controls_.currentSerial())
                continue;
            serial_ = item.serial;
            target_s_ = controls_.seekTarget(serial_);
            avcodec_flush_buffers(codec);
            restartSound();
        }
        if (const int sent = avcodec_send_packet(codec, item.packet.get());
            sent < 0 && sent != AVERROR_EOF) {
            PlaybackCounters::count(counters_.decode_failures);
            failures_.note("a sound packet cannot be decoded: " + ffmpeg::errorText(sent));
        }
    }
}
