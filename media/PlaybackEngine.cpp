#include "PlaybackEngine.h"

#include "AsfHeader.h"
#include "Logger.h"
#include "ThreadName.h"
#include "VideoSink.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace {

// Packets the read thread keeps queued per stream before it waits for the decoders.
constexpr int kEnoughPackets = 25;
// The reader is woken to refill only when a queue runs this low, so that it reads in bursts
// rather than waking for every packet.
constexpr int kRefillPackets = 8;
// Hard limit of queued packet data, whatever the streams' balance.
constexpr std::int64_t kMaxQueuedBytes = 16 * 1024 * 1024;
// Read errors in a row after which the rest of the file counts as missing.
constexpr int kMaxReadErrors = 64;
// Packets read while checking where a seek landed, before giving up the check.
constexpr int kMaxSeekProbePackets = 2000;
// Decoded audio kept ahead of the device.
constexpr double kAudioAheadSeconds = 0.3;
// Once the ring is full, the audio thread sleeps until it has drained to this much and then
// refills it in one go, rather than waking for every chunk the device takes.
constexpr double kAudioRefillSeconds = 0.15;
// Frames are timed to the millisecond in ASF; anything closer counts as the same instant.
constexpr double kSameInstantSeconds = 0.0005;
// Pictures decoded ahead of the one shown, and how low that stock runs before the video thread
// decodes the next burst: up to a second, so the thread wakes about once a second, within a
// memory budget that the pictures of large cells reach sooner.
constexpr FrameQueue::Limits kPicturesAhead{
    .max_entries = 25, .min_entries = 6, .budget_bytes = std::size_t{4} << 20, .refill_at = 1};
// A frame decoded more than this late (and at least a frame's time) is not converted at all while
// pictures are still being shown, so a player that fell behind saves the work and catches up.
constexpr double kLateSeconds = 0.02;
// A picture is shown at least this often, even when every frame comes late.
constexpr double kMaxPictureGapSeconds = 0.25;
// Pictures falling due this soon are shown in the pass at hand: players running in step then
// share the presenter's wake-ups instead of each waking it a few microseconds apart.
constexpr double kPresentEarlySeconds = 0.004;

std::string avError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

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

std::int64_t timestampOf(const AVFrame& frame) {
    if (frame.best_effort_timestamp != AV_NOPTS_VALUE)
        return frame.best_effort_timestamp;
    return frame.pts != AV_NOPTS_VALUE ? frame.pts : frame.pkt_dts;
}

std::int64_t timestampOf(const AVPacket& packet) {
    return packet.pts != AV_NOPTS_VALUE ? packet.pts : packet.dts;
}

// Where the packet's data ends, in its stream's time base.
std::int64_t endTimestampOf(const AVPacket& packet) {
    const std::int64_t ts = timestampOf(packet);
    return ts == AV_NOPTS_VALUE ? ts : ts + std::max<std::int64_t>(0, packet.duration);
}

} // namespace

PlaybackEngine::PlaybackEngine(std::string path, std::shared_ptr<Timeline> timeline,
                               QAudioFormat audio_format, bool audio_enabled, Events events)
    : path_(std::move(path)), timeline_(std::move(timeline)), audio_format_(audio_format),
      events_(std::move(events)), audio_ring_(std::make_shared<AudioRing>(audio_format, timeline_)),
      video_queue_([this](int left) { packetTaken(left); }),
      audio_queue_([this](int left) { packetTaken(left); }), frames_(kPicturesAhead),
      presenter_(FramePresenter::shared()), converter_(kPicturesAhead.max_entries) {
    audio_enabled_.store(audio_enabled);
    presenter_->add(this);
    read_thread_ = std::thread(&PlaybackEngine::readLoop, this);
}

PlaybackEngine::~PlaybackEngine() {
    presenter_->remove(this);
    setVideoSink(nullptr);
    {
        std::lock_guard lock(control_mutex_);
        aborted_.store(true, std::memory_order_release);
        ++reader_changes_;
        ++stage_changes_;
    }
    reader_changed_.notify_all();
    stage_changed_.notify_all();
    video_queue_.abort();
    audio_queue_.abort();
    frames_.abort();
    if (read_thread_.joinable())
        read_thread_.join();
    if (video_thread_.joinable())
        video_thread_.join();
    if (audio_thread_.joinable())
        audio_thread_.join();
}

int PlaybackEngine::interruptCallback(void* engine) {
    return static_cast<PlaybackEngine*>(engine)->aborted() ? 1 : 0;
}

void PlaybackEngine::notifyAll() {
    {
        std::lock_guard lock(control_mutex_);
        ++reader_changes_;
        ++stage_changes_;
    }
    reader_changed_.notify_all();
    stage_changed_.notify_all();
}

void PlaybackEngine::notifyReader() {
    {
        std::lock_guard lock(control_mutex_);
        ++reader_changes_;
    }
    reader_changed_.notify_one();
}

void PlaybackEngine::packetTaken(int left) {
    if (left <= kRefillPackets)
        notifyReader();
}

void PlaybackEngine::waitStage(std::uint64_t seen, std::optional<MasterClock::TimePoint> deadline) {
    std::unique_lock lock(control_mutex_);
    const auto changed = [&] { return aborted() || stage_changes_ != seen; };
    if (deadline)
        stage_changed_.wait_until(lock, *deadline, changed);
    else
        stage_changed_.wait(lock, changed);
}

std::uint64_t PlaybackEngine::stageChanges() const {
    std::lock_guard lock(control_mutex_);
    return stage_changes_;
}

int PlaybackEngine::seek(double position_s) {
    // With no serial to compare the seek is not refused, so there is a value to take.
    return *startSeek(position_s, std::nullopt);
}

std::optional<int> PlaybackEngine::startSeek(double position_s,
                                             std::optional<int> only_from_serial) {
    int serial = 0;
    {
        std::lock_guard lock(control_mutex_);
        if (only_from_serial && *only_from_serial != seek_serial_)
            return std::nullopt;
        seek_target_s_ = std::max(0.0, position_s);
        serial = ++seek_serial_;
        ++reader_changes_;
        ++stage_changes_;
    }
    reader_changed_.notify_all();
    stage_changed_.notify_all();
    frames_.clearBefore(serial);
    presenter_->wake();
    return serial;
}

void PlaybackEngine::timelineChanged() {
    notifyAll();
    presenter_->wake();
}

void PlaybackEngine::setAudioEnabled(bool enabled) {
    if (audio_enabled_.exchange(enabled) == enabled)
        return;
    if (!enabled) {
        audio_ring_->clear(currentSerial());
    } else {
        std::lock_guard lock(control_mutex_);
        ++audio_epoch_;
    }
    notifyAll();
}

void PlaybackEngine::setAudioDevicePresent(bool present) {
    audio_device_present_.store(present);
    notifyAll();
}

void PlaybackEngine::setVideoSink(VideoSink* sink) {
    {
        std::lock_guard lock(sink_mutex_);
        if (sink_ == sink)
            return;
        if (sink_)
            sink_->setSizeListener(nullptr);
        sink_ = sink;
        if (sink_)
            sink_->setSizeListener([this] {
                sink_version_.fetch_add(1);
                presenter_->wake();
            });
    }
    // A new sink gets the picture on show straight away.
    sink_version_.fetch_add(1);
    presenter_->wake();
}

PlaybackStatistics PlaybackEngine::statistics() const {
    PlaybackStatistics stats;
    stats.video_frames_decoded = video_frames_decoded_.load();
    stats.pictures_presented = pictures_presented_.load();
    stats.video_frames_dropped = video_frames_dropped_.load();
    stats.audio_frames_decoded = audio_frames_decoded_.load();
    stats.seeks = seeks_.load();
    stats.audio_position_s = audio_position_s_.load();
    return stats;
}

bool PlaybackEngine::stale(int serial) const {
    std::lock_guard lock(control_mutex_);
    return aborted() || serial != seek_serial_;
}

int PlaybackEngine::currentSerial() const {
    std::lock_guard lock(control_mutex_);
    return seek_serial_;
}

double PlaybackEngine::seekTarget(int serial) const {
    std::lock_guard lock(control_mutex_);
    return serial == seek_serial_ ? seek_target_s_ : 0.0;
}

double PlaybackEngine::toSeconds(std::int64_t ts, AVRational time_base) const {
    return static_cast<double>(ts) * av_q2d(time_base) - start_offset_s_;
}

// ---------------------------------------------------------------------------------------------
// Read thread

std::string PlaybackEngine::openInput() {
    if (AsfHeader::isDrmProtected(path_))
        return "the file is DRM protected";
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw)
        return "out of memory";
    raw->interrupt_callback.callback = &PlaybackEngine::interruptCallback;
    raw->interrupt_callback.opaque = this;
    int rc = avformat_open_input(&raw, path_.c_str(), nullptr, nullptr);
    if (rc < 0)
        return avError(rc); // avformat_open_input freed the context
    input_.reset(raw);
    if ((rc = avformat_find_stream_info(input_.get(), nullptr)) < 0)
        return "no stream information: " + avError(rc);

    const int video_index =
        av_find_best_stream(input_.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const int audio_index =
        av_find_best_stream(input_.get(), AVMEDIA_TYPE_AUDIO, -1, video_index, nullptr, 0);
    if (video_index < 0 && audio_index < 0)
        return "no video or audio stream";
    for (unsigned i = 0; i < input_->nb_streams; ++i)
        input_->streams[i]->discard =
            (int(i) == video_index || int(i) == audio_index) ? AVDISCARD_DEFAULT : AVDISCARD_ALL;

    const auto openDecoder = [this](int index, Stream& stream) -> std::string {
        AVStream* av_stream = input_->streams[index];
        const AVCodec* decoder = avcodec_find_decoder(av_stream->codecpar->codec_id);
        if (!decoder)
            return std::string("no decoder for ") + avcodec_get_name(av_stream->codecpar->codec_id);
        ffmpeg::CodecPtr codec(avcodec_alloc_context3(decoder));
        if (!codec)
            return "out of memory";
        int rc = avcodec_parameters_to_context(codec.get(), av_stream->codecpar);
        if (rc < 0)
            return avError(rc);
        // Many players run side by side: one thread each keeps the machine's cores for the
        // others and costs no thread start-up.
        codec->thread_count = 1;
        codec->pkt_timebase = av_stream->time_base;
        if ((rc = avcodec_open2(codec.get(), decoder, nullptr)) < 0)
            return std::string("cannot open the ") + decoder->name + " decoder: " + avError(rc);
        stream.index = index;
        stream.time_base = av_stream->time_base;
        stream.codec = std::move(codec);
        return {};
    };
    if (video_index >= 0) {
        if (std::string reason = openDecoder(video_index, video_); !reason.empty())
            return reason;
        const AVRational rate =
            av_guess_frame_rate(input_.get(), input_->streams[video_index], nullptr);
        if (rate.num > 0 && rate.den > 0)
            frame_duration_s_ = std::clamp(av_q2d(av_inv_q(rate)), 0.001, 1.0);
    }
    if (audio_index >= 0) {
        // Sound is optional: a file whose audio cannot be decoded still shows its pictures.
        if (std::string reason = openDecoder(audio_index, audio_); !reason.empty()) {
            LogMessage("%s: audio not played: %s", path_.c_str(), reason.c_str());
            audio_ = Stream{};
            if (video_index < 0)
                return reason;
        }
    }
    if (input_->start_time != AV_NOPTS_VALUE)
        start_offset_s_ = static_cast<double>(input_->start_time) / AV_TIME_BASE;
    return {};
}

void PlaybackEngine::readLoop() {
    ThreadName::setCurrent("tl-read");
    if (std::string reason = openInput(); !reason.empty()) {
        if (!aborted())
            events_.failed(reason);
        return;
    }
    MediaInfo info;
    if (input_->duration != AV_NOPTS_VALUE && input_->duration > 0)
        info.duration_s = static_cast<double>(input_->duration) / AV_TIME_BASE;
    if (video_.codec)
        info.video_size = QSize(video_.codec->width, video_.codec->height);
    if (audio_.codec) {
        info.has_audio = true;
        info.audio_rate_hz = audio_.codec->sample_rate;
        info.audio_channels = audio_.codec->ch_layout.nb_channels;
    }
    events_.opened(info);
    if (video_.codec)
        video_thread_ = std::thread(&PlaybackEngine::videoLoop, this);

    int handled_serial = -1;
    bool at_end = false;
    bool end_reported = false;
    double end_s = 0.0;
    int read_errors = 0;
    auto packet = ffmpeg::makePacket();
    while (!aborted()) {
        std::unique_lock lock(control_mutex_);
        const std::uint64_t seen = reader_changes_;
        const int serial = seek_serial_;
        const double target_s = seek_target_s_;
        const bool video_drained = !video_.codec || video_drained_serial_ == serial;
        lock.unlock();

        if (serial != handled_serial) {
            handled_serial = serial;
            at_end = false;
            end_reported = false;
            end_s = target_s;
            read_errors = 0;
            performSeek(target_s, serial, end_s);
            continue;
        }
        // Sound is decoded from the first play on: a player opened muted, or muted before it
        // plays, never decodes any.
        if (audio_.codec && audio_enabled_.load() && !audio_thread_.joinable() &&
            timeline_->running())
            audio_thread_ = std::thread(&PlaybackEngine::audioLoop, this);

        std::optional<MasterClock::TimePoint> deadline;
        bool wait = false;
        if (at_end) {
            wait = true;
            if (!end_reported && video_drained) {
                if (timeline_->position_s(MasterClock::now()) >= end_s) {
                    end_reported = true;
                    events_.ended(serial);
                    continue;
                }
                deadline = timeline_->dueTime(end_s);
            }
        } else if (queuesFull()) {
            wait = true;
        }
        if (wait) {
            lock.lock();
            const auto changed = [&] { return aborted() || reader_changes_ != seen; };
            if (deadline)
                reader_changed_.wait_until(lock, *deadline, changed);
            else
                reader_changed_.wait(lock, changed);
            continue;
        }

        const int rc = av_read_frame(input_.get(), packet.get());
        if (rc < 0) {
            if (rc != AVERROR_EOF && !avio_feof(input_->pb) && ++read_errors < kMaxReadErrors)
                continue;
            if (rc != AVERROR_EOF && rc != AVERROR_EXIT)
                LogMessage("%s: reading stopped: %s", path_.c_str(), avError(rc).c_str());
            at_end = true;
            video_queue_.put(nullptr, serial);
            audio_queue_.put(nullptr, serial);
            notifyReader();
            continue;
        }
        read_errors = 0;
        auto routed = ffmpeg::makePacket();
        av_packet_move_ref(routed.get(), packet.get());
        routePacket(std::move(routed), serial, end_s);
    }
}

bool PlaybackEngine::queuesFull() const {
    if (video_queue_.bytes() + audio_queue_.bytes() > kMaxQueuedBytes)
        return true;
    const bool video_enough = !video_.codec || video_queue_.count() >= kEnoughPackets;
    const bool audio_enough =
        !audio_.codec || !audio_enabled_.load() || audio_queue_.count() >= kEnoughPackets;
    return video_enough && audio_enough;
}

void PlaybackEngine::routePacket(ffmpeg::PacketPtr packet, int serial, double& end_s) {
    const Stream* stream = packet->stream_index == video_.index   ? &video_
                           : packet->stream_index == audio_.index ? &audio_
                                                                  : nullptr;
    if (!stream || stream->index < 0)
        return;
    const std::int64_t ts = timestampOf(*packet);
    if (ts != AV_NOPTS_VALUE) {
        const double packet_end_s = toSeconds(endTimestampOf(*packet), stream->time_base);
        end_s = std::max(end_s, stream == &video_
                                    ? std::max(packet_end_s,
                                               toSeconds(ts, stream->time_base) + frame_duration_s_)
                                    : packet_end_s);
    }
    if (stream == &video_) {
        video_queue_.put(std::move(packet), serial);
        return;
    }
    audio_queue_.put(std::move(packet), serial);
    // Without sound, what lies ahead of the picture waits undecoded (reading runs a few seconds
    // ahead), so that sound switched on starts at the picture rather than where reading has got
    // to.
    if (!audio_enabled_.load()) {
        const double shown_s = timeline_->position_s(MasterClock::now());
        audio_queue_.dropOldestWhile([this, shown_s](const AVPacket& queued) {
            const std::int64_t end = endTimestampOf(queued);
            return end == AV_NOPTS_VALUE || toSeconds(end, audio_.time_base) < shown_s;
        });
    }
}

void PlaybackEngine::performSeek(double target_s, int serial, double& end_s) {
    video_queue_.clear();
    audio_queue_.clear();
    audio_ring_->clear(serial);
    if (serial == 0 && target_s <= 0.0)
        return; // just opened: already at the start
    seeks_.fetch_add(1);
    const Stream& stream = video_.codec ? video_ : audio_;
    std::vector<ffmpeg::PacketPtr> probe;
    // Seek to the key frame before the target; when the index leads past it, step back further.
    double back_off_s = 0.0;
    for (;;) {
        probe.clear();
        const double from_s = std::max(0.0, target_s - back_off_s);
        const auto ts = static_cast<std::int64_t>(
            std::floor((from_s + start_offset_s_) / av_q2d(stream.time_base)));
        int rc = av_seek_frame(input_.get(), stream.index, ts, AVSEEK_FLAG_BACKWARD);
        if (rc < 0)
            rc = av_seek_frame(input_.get(), -1,
                               input_->start_time != AV_NOPTS_VALUE ? input_->start_time : 0,
                               AVSEEK_FLAG_BACKWARD);
        if (rc < 0) {
            LogMessage("%s: seek to %0.3f s failed: %s", path_.c_str(), target_s,
                       avError(rc).c_str());
            return;
        }
        std::optional<double> key_s;
        for (int i = 0; i < kMaxSeekProbePackets && !aborted(); ++i) {
            auto packet = ffmpeg::makePacket();
            if (av_read_frame(input_.get(), packet.get()) < 0)
                break;
            const std::int64_t ts = timestampOf(*packet);
            const bool key = packet->stream_index == stream.index &&
                             (packet->flags & AV_PKT_FLAG_KEY) && ts != AV_NOPTS_VALUE;
            if (key)
                key_s = toSeconds(ts, stream.time_base);
            probe.push_back(std::move(packet));
            if (key)
                break;
        }
        // No key frame after the landing point counts as landing too late, too.
        if ((key_s && *key_s <= target_s + kSameInstantSeconds) || from_s <= 0.0 || aborted())
            break;
        back_off_s = back_off_s == 0.0 ? 1.0 : back_off_s * 2.0;
    }
    for (auto& packet : probe)
        routePacket(std::move(packet), serial, end_s);
}

// ---------------------------------------------------------------------------------------------
// Video thread

VideoPicturePtr PlaybackEngine::convertForSink(const AVFrame& frame, double position_s,
                                               std::uint64_t& sink_version) {
    // The version first: a size read after it is at least as new, so a picture can only be
    // marked older than it is (and converted once more), never newer.
    sink_version = sink_version_.load();
    QSize display_size;
    {
        std::lock_guard lock(sink_mutex_);
        if (!sink_)
            return nullptr;
        display_size = sink_->displaySize();
    }
    std::lock_guard lock(converter_mutex_);
    return converter_.convert(frame, position_s, display_size);
}

void PlaybackEngine::enqueue(ffmpeg::FramePtr& frame, double position_s, int serial,
                             bool immediate) {
    if (stale(serial))
        return;
    if (!immediate) {
        if (const auto due = timeline_->dueTime(position_s)) {
            const auto now = MasterClock::now();
            const MasterClock::TimePoint shown(
                MasterClock::Clock::duration(last_shown_time_.load(std::memory_order_relaxed)));
            if (MasterClock::secondsBetween(*due, now) >
                    std::max(frame_duration_s_, kLateSeconds) &&
                MasterClock::secondsBetween(shown, now) < kMaxPictureGapSeconds) {
                video_frames_dropped_.fetch_add(1, std::memory_order_relaxed);
                return;
            }
        }
    }
    FrameQueue::Entry entry;
    entry.picture = convertForSink(*frame, position_s, entry.sink_version);
    if (entry.picture)
        entry.bytes = static_cast<std::size_t>(entry.picture->image.sizeInBytes());
    // Only a seek's picture keeps its decoded frame, as it is the one most likely held on
    // screen and converted again for a new size (any other held picture is decoded again). The
    // rest are let go at once, so the decoder keeps reusing the same few, still cached, buffers:
    // holding every frame queued ahead cost about a fifth of the CPU in a grid of 16.
    if (immediate) {
        for (const AVBufferRef* buffer : frame->buf)
            if (buffer)
                entry.bytes += buffer->size;
        entry.frame = std::move(frame);
        frame = ffmpeg::makeFrame();
    }
    entry.position_s = position_s;
    entry.serial = serial;
    entry.immediate = immediate;
    if (frames_.push(std::move(entry)) || immediate)
        presenter_->wake();
}

void PlaybackEngine::videoLoop() {
    ThreadName::setCurrent("tl-video");
    AVCodecContext* codec = video_.codec.get();
    auto frame = ffmpeg::makeFrame();
    auto candidate = ffmpeg::makeFrame();
    bool have_candidate = false;
    double candidate_s = 0.0;
    int serial = -1;
    double target_s = 0.0;
    bool seeking = false;
    bool need_key_frame = true;
    PacketQueue::Item item;
    while (frames_.waitForRoom()) {
        int rc = avcodec_receive_frame(codec, frame.get());
        if (rc == 0) {
            video_frames_decoded_.fetch_add(1, std::memory_order_relaxed);
            const std::int64_t ts = timestampOf(*frame);
            if (ts == AV_NOPTS_VALUE || stale(serial)) {
                av_frame_unref(frame.get());
                continue;
            }
            const double position_s = toSeconds(ts, video_.time_base);
            if (seeking) {
                // Decode up to the target and show the frame that covers it: the last one that
                // starts at or before it.
                if (position_s <= target_s + kSameInstantSeconds) {
                    av_frame_unref(candidate.get());
                    av_frame_move_ref(candidate.get(), frame.get());
                    have_candidate = true;
                    candidate_s = position_s;
                    continue;
                }
                seeking = false;
                if (!have_candidate) {
                    enqueue(frame, position_s, serial, true);
                    av_frame_unref(frame.get());
                    continue;
                }
                enqueue(candidate, candidate_s, serial, true);
                av_frame_unref(candidate.get());
                have_candidate = false;
            }
            enqueue(frame, position_s, serial, false);
            av_frame_unref(frame.get());
            continue;
        }
        if (rc == AVERROR_EOF) {
            if (have_candidate)
                enqueue(candidate, candidate_s, serial, true);
            av_frame_unref(candidate.get());
            have_candidate = false;
            seeking = false;
            avcodec_flush_buffers(codec);
            {
                std::lock_guard lock(control_mutex_);
                video_drained_serial_ = serial;
                ++reader_changes_;
            }
            reader_changed_.notify_all();
        }
        // The decoder wants input (or failed on the last packet, which is then skipped).
        if (!video_queue_.take(item))
            return;
        if (item.serial != serial) {
            if (item.serial != currentSerial())
                continue; // left over from before a newer seek
            serial = item.serial;
            target_s = seekTarget(serial);
            seeking = true;
            need_key_frame = true;
            av_frame_unref(candidate.get());
            have_candidate = false;
            avcodec_flush_buffers(codec);
            frames_.clearBefore(serial);
        }
        if (!item.packet) {
            avcodec_send_packet(codec, nullptr);
            continue;
        }
        if (need_key_frame) {
            if (!(item.packet->flags & AV_PKT_FLAG_KEY))
                continue;
            need_key_frame = false;
        }
        // A damaged packet is skipped; the decoder picks up again at the next good one.
        avcodec_send_packet(codec, item.packet.get());
    }
}

// ---------------------------------------------------------------------------------------------
// Presenter thread

bool PlaybackEngine::headDue(const FrameQueue::Head& head, MasterClock::TimePoint now,
                             MasterClock::TimePoint soon,
                             std::optional<MasterClock::TimePoint>& due) const {
    due.reset();
    if (head.immediate)
        return true;
    const auto at = timeline_->dueTime(head.position_s);
    if (!at) {
        // Held: a frame at or before the held position is the one to show; a later one waits
        // until the timeline runs again or moves.
        return head.position_s <= timeline_->position_s(now) + kSameInstantSeconds;
    }
    if (*at > soon) {
        due = at;
        return false;
    }
    return true;
}

std::optional<MasterClock::TimePoint> PlaybackEngine::presentDue(MasterClock::TimePoint now) {
    int serial = currentSerial();
    const auto soon = MasterClock::after(now, kPresentEarlySeconds);
    std::optional<MasterClock::TimePoint> due;
    while (const auto head = frames_.peek(0)) {
        if (head->serial != serial) {
            // Either a seek came after this pass began and the entry is its first, or the entry
            // was decoded before a newer seek.
            serial = currentSerial();
            if (head->serial != serial)
                frames_.popIf(*head);
            continue;
        }
        if (!headDue(*head, now, soon, due))
            break;
        // A frame whose successor is due as well came too late to be seen: skip it, so a player
        // that fell behind catches up instead of drifting.
        const auto next = frames_.peek(1);
        std::optional<MasterClock::TimePoint> next_due;
        if (next && next->serial == serial && !head->immediate &&
            headDue(*next, now, soon, next_due)) {
            if (frames_.popIf(*head))
                video_frames_dropped_.fetch_add(1, std::memory_order_relaxed);
            continue;
        }
        auto entry = frames_.popIf(*head);
        if (!entry)
            continue; // the queue changed under us: look again
        shown_frame_ = std::move(entry->frame);
        shown_s_ = entry->position_s;
        shown_serial_ = serial;
        shown_sink_version_ = entry->sink_version;
        publish(std::move(entry->picture), serial);
    }
    // A picture held on screen that was made for another sink or size is converted again, its
    // frame decoded again if it was shown while playing. While running, the next pictures bring
    // the new size anyway; while a seek is on its way, its picture does.
    if (shown_s_ && shown_serial_ == serial && !timeline_->running() &&
        shown_sink_version_ != sink_version_.load()) {
        if (shown_frame_) {
            publish(convertForSink(*shown_frame_, *shown_s_, shown_sink_version_), serial);
        } else {
            shown_sink_version_ = sink_version_.load(); // one seek, whatever comes meanwhile
            startSeek(*shown_s_, serial);
        }
    }
    return due;
}

void PlaybackEngine::publish(VideoPicturePtr picture, int serial) {
    if (!picture)
        return;
    std::lock_guard lock(sink_mutex_);
    if (!sink_ || stale(serial))
        return;
    sink_->presentPicture(std::move(picture));
    pictures_presented_.fetch_add(1, std::memory_order_relaxed);
    last_shown_time_.store(MasterClock::now().time_since_epoch().count(),
                           std::memory_order_relaxed);
}

// ---------------------------------------------------------------------------------------------
// Audio thread

bool PlaybackEngine::waitForAudioRoom(int serial) {
    for (;;) {
        const std::uint64_t seen = stageChanges();
        if (stale(serial) || !audio_enabled_.load())
            return false;
        if (!audio_device_present_.load())
            audio_ring_->discardBefore(timeline_->position_s(MasterClock::now()) -
                                       AudioRing::kToleranceSeconds);
        const double queued_s = audio_ring_->queued_s();
        if (queued_s < kAudioAheadSeconds)
            return true;
        // The ring drains with the clock, so it reaches the refill mark this much later.
        waitStage(seen, MasterClock::after(MasterClock::now(), queued_s - kAudioRefillSeconds));
    }
}

void PlaybackEngine::deliverAudio(const AVFrame& frame, double position_s, double target_s,
                                  int serial) {
    const double frame_s = frame.sample_rate > 0 ? double(frame.nb_samples) / frame.sample_rate : 0;
    if (position_s + frame_s < target_s)
        return; // before the seek target
    if (!resampler_ || resampler_input_format_ != frame.format ||
        resampler_input_rate_ != frame.sample_rate ||
        av_channel_layout_compare(&resampler_input_layout_, &frame.ch_layout) != 0) {
        AVChannelLayout out_layout{};
        av_channel_layout_default(&out_layout, audio_format_.channelCount());
        SwrContext* raw = nullptr;
        // The in layout is only read; this FFmpeg version just lacks the const.
        int rc = swr_alloc_set_opts2(
            &raw, &out_layout, sampleFormatOf(audio_format_), audio_format_.sampleRate(),
            const_cast<AVChannelLayout*>(&frame.ch_layout),
            static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0, nullptr);
        ffmpeg::ResamplerPtr resampler(raw);
        av_channel_layout_uninit(&out_layout);
        if (rc < 0 || (rc = swr_init(resampler.get())) < 0) {
            LogMessage("%s: audio cannot be converted: %s", path_.c_str(), avError(rc).c_str());
            resampler_.reset();
            return;
        }
        resampler_ = std::move(resampler);
        av_channel_layout_uninit(&resampler_input_layout_);
        av_channel_layout_copy(&resampler_input_layout_, &frame.ch_layout);
        resampler_input_format_ = frame.format;
        resampler_input_rate_ = frame.sample_rate;
    }
    const int bytes_per_frame = std::max(1, audio_format_.bytesPerFrame());
    const int capacity = swr_get_out_samples(resampler_.get(), frame.nb_samples);
    if (capacity <= 0)
        return;
    QByteArray data(capacity * bytes_per_frame, Qt::Uninitialized);
    auto* out = reinterpret_cast<uint8_t*>(data.data());
    const int converted =
        swr_convert(resampler_.get(), &out, capacity,
                    const_cast<const uint8_t**>(frame.extended_data), frame.nb_samples);
    if (converted <= 0)
        return;
    data.resize(converted * bytes_per_frame);
    if (waitForAudioRoom(serial)) {
        audio_ring_->push(std::move(data), position_s, serial);
        audio_position_s_.store(position_s, std::memory_order_relaxed);
    }
}

void PlaybackEngine::audioLoop() {
    ThreadName::setCurrent("tl-audio");
    AVCodecContext* codec = audio_.codec.get();
    auto frame = ffmpeg::makeFrame();
    int serial = -1;
    double target_s = 0.0;
    int epoch = -1;
    PacketQueue::Item item;
    // Sound switched off and on again continues from later packets: start the decoder afresh.
    const auto followEpoch = [&]() -> bool {
        std::unique_lock lock(control_mutex_);
        stage_changed_.wait(lock, [this] { return aborted() || audio_enabled_.load(); });
        if (aborted())
            return false;
        if (audio_epoch_ != epoch) {
            epoch = audio_epoch_;
            avcodec_flush_buffers(codec);
        }
        return true;
    };
    while (followEpoch()) {
        const int rc = avcodec_receive_frame(codec, frame.get());
        if (rc == 0) {
            audio_frames_decoded_.fetch_add(1, std::memory_order_relaxed);
            const std::int64_t ts = timestampOf(*frame);
            if (ts != AV_NOPTS_VALUE && !stale(serial))
                deliverAudio(*frame, toSeconds(ts, audio_.time_base), target_s, serial);
            av_frame_unref(frame.get());
            continue;
        }
        if (rc == AVERROR_EOF)
            avcodec_flush_buffers(codec);
        if (!audio_queue_.take(item))
            break;
        if (!followEpoch())
            break;
        if (item.serial != serial) {
            if (item.serial != currentSerial())
                continue;
            serial = item.serial;
            target_s = seekTarget(serial);
            avcodec_flush_buffers(codec);
        }
        avcodec_send_packet(codec, item.packet.get());
    }
    av_channel_layout_uninit(&resampler_input_layout_);
}
