#include "Demuxer.h"

#include "FfmpegError.h"
#include "LogSafeText.h"
#include "Logger.h"
#include "MediaTime.h"
#include "TimingRules.h"
#include "UsableCores.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <thread>
#include <vector>

namespace {

// Packets the read thread keeps queued per stream before it waits for the decoders.
constexpr int kEnoughPackets = 25;
// Hard limit of queued packet data, whatever the streams' balance.
constexpr std::int64_t kMaxQueuedBytes = 16 * 1024 * 1024;
// Read errors in a row after which the rest of the file counts as missing.
constexpr int kMaxReadErrors = 64;
// Packets read while checking where a seek landed, before giving up the check.
constexpr int kMaxSeekProbePackets = 2000;

} // namespace

Demuxer::Demuxer(std::string path, PacketQueue& video_packets, PacketQueue& audio_packets,
                 AudioRing& ring, PlaybackControls& controls, const Timeline& timeline,
                 const MasterClock::Source& clock, PlaybackCounters& counters)
    : path_(std::move(path)), video_packets_(video_packets), audio_packets_(audio_packets),
      ring_(ring), controls_(controls), timeline_(timeline), clock_(clock), counters_(counters) {}

int Demuxer::interruptCallback(void* controls) {
    return static_cast<const PlaybackControls*>(controls)->aborted() ? 1 : 0;
}

double Demuxer::secondsOf(std::int64_t ts, AVRational time_base) const {
    return ffmpeg::secondsOf(ts, time_base, start_s_);
}

std::string Demuxer::open(Opened& opened) {
    if (std::string reason = input_.open(path_, {&Demuxer::interruptCallback, &controls_});
        !reason.empty())
        return reason;
    AVFormatContext* context = input_.context();
    const int video_index = input_.bestStream(AVMEDIA_TYPE_VIDEO);
    const int audio_index = input_.bestStream(AVMEDIA_TYPE_AUDIO, video_index);
    if (video_index < 0 && audio_index < 0)
        return "no video or audio stream";
    for (unsigned i = 0; i < context->nb_streams; ++i)
        context->streams[i]->discard =
            (int(i) == video_index || int(i) == audio_index) ? AVDISCARD_DEFAULT : AVDISCARD_ALL;

    if (video_index >= 0) {
        const AVCodecParameters& parameters = *context->streams[video_index]->codecpar;
        video_threads_.emplace(
            DecoderThreads::wanted(parameters.width, parameters.height, UsableCores::count()));
        if (std::string reason =
                input_.openDecoder(video_index, opened.video, video_threads_->threads());
            !reason.empty())
            return reason;
        const AVRational rate =
            av_guess_frame_rate(context, context->streams[video_index], nullptr);
        if (rate.num > 0 && rate.den > 0)
            frame_duration_s_ = std::clamp(av_q2d(av_inv_q(rate)), 0.001, 1.0);
        video_index_ = video_index;
        video_time_base_ = opened.video.time_base;
        decode_order_stamps_ = opened.video.decode_order_stamps;
    }
    // Opened here to tell whether it decodes and what it holds, then freed: a cell not heard
    // keeps no sound decoder.
    MediaInput::Stream audio;
    if (audio_index >= 0) {
        // Sound is optional: a file whose audio cannot be decoded still shows its pictures.
        if (std::string reason = input_.openDecoder(audio_index, audio); !reason.empty()) {
            LogMessage("%s: audio not played: %s", LogSafeText(path_).c_str(), reason.c_str());
            audio = MediaInput::Stream{};
            if (video_index < 0)
                return reason;
        } else {
            audio_index_ = audio_index;
            audio_time_base_ = audio.time_base;
        }
    }
    start_s_ = input_.start_s();
    seeks_by_bytes_ = (context->iformat->flags & AVFMT_TS_DISCONT) &&
                      !(context->iformat->flags & AVFMT_NO_BYTE_SEEK);

    if (const std::optional<double> duration_s = ffmpeg::headerDurationOf_s(*context))
        opened.info.duration_s = *duration_s;
    duration_s_ = opened.info.duration_s;
    if (opened.video.codec) {
        const QSize stored(opened.video.codec->width, opened.video.codec->height);
        opened.info.video_size = opened.video.turn_deg % 180 != 0 ? stored.transposed() : stored;
    }
    if (audio.codec) {
        opened.info.has_audio = true;
        opened.info.audio_rate_hz = audio.codec->sample_rate;
        opened.info.audio_channels = audio.codec->ch_layout.nb_channels;
    }
    opened.start_s = start_s_;
    opened.frame_duration_s = frame_duration_s_;
    return {};
}

void Demuxer::run(const Events& events) {
    int handled_serial = -1;
    auto packet = ffmpeg::makePacket();
    while (!controls_.aborted()) {
        const PlaybackControls::ReaderView view = controls_.readerView();
        if (view.serial != handled_serial) {
            handled_serial = view.serial;
            job_ = view.job;
            state_.restart(view.target_s);
            performSeek(view.target_s, view.serial);
            continue;
        }
        followSound(events);

        if (state_.ended) {
            std::optional<MasterClock::TimePoint> deadline;
            const bool last_picture_shown = video_index_ < 0 || view.last_picture_shown;
            if (!state_.end_reported && last_picture_shown) {
                if (timing::endReached(true, true, timeline_.position_s(clock_.now()),
                                       state_.end_s)) {
                    state_.end_reported = true;
                    events.ended(view.serial);
                    continue;
                }
                deadline = timeline_.dueTime(state_.end_s);
            }
            controls_.waitReader(view.seen, deadline);
            continue;
        }
        // A stepping job reads on until its decoder has the picture that ends its stretch: a
        // decoder that reorders pictures gives the last ones only after later packets.
        if (view.job_stored || queuesFull()) {
            controls_.waitReader(view.seen, std::nullopt);
            continue;
        }

        AVFormatContext* context = input_.context();
        const int rc = av_read_frame(context, packet.get());
        if (rc < 0) {
            if (rc != AVERROR_EOF && !avio_feof(context->pb) &&
                ++state_.read_errors < kMaxReadErrors)
                continue;
            if (rc != AVERROR_EOF && rc != AVERROR_EXIT)
                LogMessage("%s: reading stopped: %s", LogSafeText(path_).c_str(),
                           ffmpeg::errorText(rc).c_str());
            state_.ended = true;
            video_packets_.put(nullptr, view.serial);
            audio_packets_.put(nullptr, view.serial);
            controls_.notifyReader();
            continue;
        }
        state_.read_errors = 0;
        auto routed = ffmpeg::makePacket();
        av_packet_move_ref(routed.get(), packet.get());
        routePacket(std::move(routed), view.serial);
    }
}

void Demuxer::followSound(const Events& events) {
    if (!soundPlayed())
        return;
    // Sound is decoded from the first play on: a player opened muted, or muted before it plays,
    // never decodes any.
    played_ = played_ || timeline_.running();
    const bool wanted = controls_.audioEnabled() && played_;
    const int epoch = controls_.soundEpoch();
    if (sound_epoch_ && (!wanted || *sound_epoch_ != epoch)) {
        sound_epoch_.reset();
        events.sound_unwanted();
    }
    if (!wanted || sound_epoch_)
        return;
    MediaInput::Stream sound;
    if (std::string reason = input_.openDecoder(audio_index_, sound); !reason.empty()) {
        // It opened before: whatever changed, it would fail alike each time.
        LogMessage("%s: audio not played: %s", LogSafeText(path_).c_str(), reason.c_str());
        sound_failed_ = true;
        audio_packets_.clear();
        return;
    }
    sound_epoch_ = epoch;
    events.sound_wanted(std::move(sound));
}

bool Demuxer::queuesFull() const {
    if (video_packets_.bytes() + audio_packets_.bytes() > kMaxQueuedBytes)
        return true;
    const bool video_enough = video_index_ < 0 || video_packets_.count() >= kEnoughPackets;
    // Nothing is heard while stepping: no sound is queued to wait for.
    const bool audio_enough = !soundPlayed() || !controls_.audioEnabled() ||
                              job_.kind == PlaybackControls::Job::Kind::Fill ||
                              audio_packets_.count() >= kEnoughPackets;
    return video_enough && audio_enough;
}

void Demuxer::routePacket(ffmpeg::PacketPtr packet, int serial) {
    const bool stepping = job_.kind == PlaybackControls::Job::Kind::Fill;
    const bool video = video_index_ >= 0 && packet->stream_index == video_index_;
    // Nothing is heard while stepping.
    const bool audio = soundPlayed() && packet->stream_index == audio_index_ && !stepping;
    if (!video && !audio)
        return;
    const AVRational time_base = video ? video_time_base_ : audio_time_base_;
    std::int64_t& last_ts = video ? last_video_ts_ : last_audio_ts_;
    std::int64_t ts = ffmpeg::timestampOf(*packet);
    if (ts != AV_NOPTS_VALUE) {
        const double at_s = secondsOf(ts, time_base);
        if (!timing::stampPlausible(at_s, duration_s_)) {
            // A damaged stamp (a flipped bit in the packet's header) far outside the file would
            // hold back every picture after it, and the end, until the clock got there: the
            // packet takes the place after the one before it.
            const std::int64_t step =
                video
                    ? std::max<std::int64_t>(1, std::llround(frame_duration_s_ / av_q2d(time_base)))
                    : 0;
            ts = last_ts != AV_NOPTS_VALUE ? last_ts + step
                                           : std::llround(start_s_ / av_q2d(time_base));
            packet->pts = ts;
            packet->dts = ts;
        }
    }
    if (ts != AV_NOPTS_VALUE) {
        last_ts = ts;
        const double packet_end_s = secondsOf(ffmpeg::endTimestampOf(*packet), time_base);
        state_.end_s =
            std::max(state_.end_s,
                     video ? std::max(packet_end_s, secondsOf(ts, time_base) + frame_duration_s_)
                           : packet_end_s);
    }
    if (video) {
        if ((packet->flags & AV_PKT_FLAG_KEY) && ts != AV_NOPTS_VALUE)
            key_frames_.add(ts, packet->pos);
        video_packets_.put(std::move(packet), serial);
        return;
    }
    audio_packets_.put(std::move(packet), serial);
    // Without sound, what lies ahead of the picture waits undecoded (reading runs a few seconds
    // ahead), so that sound switched on starts at the picture rather than where reading has got
    // to.
    if (!controls_.audioEnabled()) {
        const double shown_s = timeline_.position_s(clock_.now());
        const auto start_s = [this](const AVPacket* packet) -> std::optional<double> {
            const std::int64_t ts = packet ? ffmpeg::timestampOf(*packet) : AV_NOPTS_VALUE;
            if (ts == AV_NOPTS_VALUE)
                return std::nullopt;
            return secondsOf(ts, audio_time_base_);
        };
        audio_packets_.dropOldestWhile([&](const AVPacket& queued, const AVPacket* next) {
            return timing::mutedSoundPassed(start_s(&queued), start_s(next), shown_s);
        });
    }
}

void Demuxer::performSeek(double target_s, int serial) {
    video_packets_.clear();
    audio_packets_.clear();
    last_video_ts_ = AV_NOPTS_VALUE;
    last_audio_ts_ = AV_NOPTS_VALUE;
    ring_.clear(serial);
    if (serial == 0 && target_s <= 0.0)
        return; // just opened: already at the start
    PlaybackCounters::count(counters_.seeks);
    AVFormatContext* context = input_.context();
    const int index = video_index_ >= 0 ? video_index_ : audio_index_;
    const AVRational time_base = video_index_ >= 0 ? video_time_base_ : audio_time_base_;
    std::vector<ffmpeg::PacketPtr> probe;
    // A key frame before the target that reading has passed already is where reading starts, by
    // its byte, where the container's own seek by time cannot be trusted; otherwise seek to the
    // key frame before the target, and when the container lands past it, step back further
    // (there, the file's start is its first byte).
    const auto target_ts = static_cast<std::int64_t>(
        std::floor((target_s + start_s_ + timing::kSameInstantSeconds) / av_q2d(time_base)));
    // -1: none known.
    std::int64_t key_byte = seeks_by_bytes_ && index == video_index_
                                ? key_frames_.positionAtOrBefore(target_ts).value_or(-1)
                                : -1;
    double back_off_s = 0.0;
    for (;;) {
        probe.clear();
        const double from_s = std::max(0.0, target_s - back_off_s);
        const auto ts =
            static_cast<std::int64_t>(std::floor((from_s + start_s_) / av_q2d(time_base)));
        int rc = 0;
        if (key_byte >= 0)
            rc = av_seek_frame(context, -1, key_byte, AVSEEK_FLAG_BYTE);
        else if (seeks_by_bytes_ && from_s <= 0.0)
            rc = av_seek_frame(context, -1, 0, AVSEEK_FLAG_BYTE);
        else
            rc = av_seek_frame(context, index, ts, AVSEEK_FLAG_BACKWARD);
        if (rc < 0)
            rc = av_seek_frame(context, -1,
                               context->start_time != AV_NOPTS_VALUE ? context->start_time : 0,
                               AVSEEK_FLAG_BACKWARD);
        if (rc < 0) {
            PlaybackCounters::count(counters_.seek_failures);
            LogMessage("%s: seek to %0.3f s failed: %s", LogSafeText(path_).c_str(), target_s,
                       ffmpeg::errorText(rc).c_str());
            return;
        }
        // The index may land a key frame or more before the one nearest the target (an ASF
        // index has one entry a second): reading on to the target finds the last key frame at or
        // before it, and decoding starts there rather than at the landing point. Only where
        // the stream marks key frames sparingly, though: some (screen codecs) mark every frame
        // as one, and there only the landing point is sure to decode.
        std::optional<double> key_s;
        bool delta_since_key = false;
        // Only this stream's packets before the key frame at `at` are of no use; the other
        // stream's are left for its decoder to sort out.
        const auto startAt = [&](std::size_t at, double at_s) {
            std::size_t kept = 0;
            for (std::size_t j = 0; j < probe.size(); ++j)
                if (j >= at || probe[j]->stream_index != index)
                    probe[kept++] = std::move(probe[j]);
            probe.resize(kept);
            key_s = at_s;
            delta_since_key = false;
        };
        // A key frame whose stamp is its slot in decode order (AVI) is shown after the pictures
        // that follow it with stamps of their own up to the next reference picture, and which need
        // the pictures before it: it is where decoding starts only for a target from its own
        // picture on.
        struct Pending {
            std::size_t at = 0;
            double decoded_s = 0.0;
            int leading = 0;
        };
        std::optional<Pending> pending;
        const auto settle = [&] {
            const double shown_s = pending->decoded_s + pending->leading * frame_duration_s_;
            if (timing::atOrBefore(shown_s, target_s) && (!key_s || delta_since_key))
                startAt(pending->at, shown_s);
            pending.reset();
        };
        for (int i = 0; i < kMaxSeekProbePackets && !controls_.aborted(); ++i) {
            auto packet = ffmpeg::makePacket();
            if (av_read_frame(context, packet.get()) < 0)
                break;
            const std::int64_t packet_ts = ffmpeg::timestampOf(*packet);
            if (packet->stream_index != index || packet_ts == AV_NOPTS_VALUE) {
                probe.push_back(std::move(packet));
                continue;
            }
            const double packet_s = secondsOf(packet_ts, time_base);
            const bool at_or_before = timing::atOrBefore(packet_s, target_s);
            const bool key = packet->flags & AV_PKT_FLAG_KEY;
            if (pending && !key && packet->pts != AV_NOPTS_VALUE)
                ++pending->leading;
            else if (pending)
                settle();
            if (!key) {
                delta_since_key = true;
            } else if (decode_order_stamps_ && packet->pts == AV_NOPTS_VALUE && at_or_before) {
                pending = Pending{probe.size(), packet_s, 0};
            } else if (at_or_before && (!key_s || delta_since_key)) {
                startAt(probe.size(), packet_s);
            }
            probe.push_back(std::move(packet));
            // Past the target, or a first key frame past it (landed too late): done.
            if (!at_or_before)
                break;
        }
        if (pending)
            settle();
        // No key frame after the landing point counts as landing too late, too.
        if ((key_s && timing::atOrBefore(*key_s, target_s)) || (from_s <= 0.0 && key_byte < 0) ||
            controls_.aborted())
            break;
        if (key_byte >= 0)
            key_byte = -1; // the byte known did not hold it: seek by time
        else
            back_off_s = back_off_s == 0.0 ? 1.0 : back_off_s * 2.0;
    }
    for (auto& packet : probe)
        routePacket(std::move(packet), serial);
}
