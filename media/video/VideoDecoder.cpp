#include "VideoDecoder.h"

#include "DecodeAheadTurns.h"
#include "FfmpegError.h"
#include "MediaTime.h"
#include "PictureBudget.h"
#include "TimingRules.h"
#include "UnreferencedSkip.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <malloc.h>
#include <utility>

namespace {
// How long a video thread waits for a turn before it looks round for other work (a seek, a
// picture to convert again, the end) and asks again.
constexpr std::chrono::milliseconds kTurnWait{5};
// Buffers of the stored pictures at most: the store's budget ends their number first.
constexpr std::size_t kStoredPictures = 4096;
} // namespace

VideoDecoder::VideoDecoder(MediaInput::Stream stream, Timing timing, PacketQueue& packets,
                           FrameQueue& frames, PlaybackControls& controls, const Timeline& timeline,
                           const MasterClock::Source& clock, PicturePresenter& presenter,
                           PictureStore& store, PlaybackCounters& counters, FailureLog& failures,
                           DecodeLoad* load, Callbacks callbacks)
    : stream_(std::move(stream)), timing_(timing), packets_(packets), frames_(frames),
      controls_(controls), timeline_(timeline), clock_(clock), presenter_(presenter), store_(store),
      counters_(counters), failures_(failures), callbacks_(std::move(callbacks)),
      // Where the packets are stamped in decode order, their stamps do not say which frame is
      // which.
      skips_exactly_(stream_.codec && !stream_.decode_order_stamps &&
                     ffmpeg::leavesOutOnlyUnreferenced(stream_.codec->codec_id,
                                                       stream_.codec->extradata,
                                                       stream_.codec->extradata_size)),
      stamps_(stream_.decode_order_stamps), load_(load, timeline, timing.frame_duration_s),
      converter_(PictureBudget::kPicturesAhead.max_entries, stream_.turn_deg),
      store_converter_(kStoredPictures, stream_.turn_deg), candidate_(ffmpeg::makeFrame()),
      seek_frame_(ffmpeg::makeFrame()) {}

void VideoDecoder::convertAgain(int serial, double position_s) {
    {
        std::lock_guard lock(request_mutex_);
        request_ = Request{serial, position_s};
    }
    // Wherever the video thread sleeps, it comes round to the request.
    frames_.wakeProducer();
    packets_.wake();
}

void VideoDecoder::takePicture(int serial, PictureTaken taken) {
    {
        std::lock_guard lock(request_mutex_);
        picture_requests_.push_back({serial, std::move(taken)});
    }
    // Wherever the video thread sleeps (a full queue, no packets, a stepping job waiting for the
    // next step), it comes round to the request.
    frames_.wakeProducer();
    packets_.wake();
    controls_.notifyAll();
}

void VideoDecoder::serveTakePicture() {
    std::vector<PictureRequest> requests;
    {
        std::lock_guard lock(request_mutex_);
        requests.swap(picture_requests_);
    }
    std::vector<PictureRequest> waiting;
    for (PictureRequest& request : requests) {
        if (request.serial == seek_frame_serial_) {
            request.taken(pictureOfSeek(), seek_frame_s_);
            continue;
        }
        // A newer seek came first, or this one found no frame at all.
        const bool none =
            controls_.stale(request.serial) || (request.serial == serial_ && !seeking_);
        if (none)
            request.taken(QImage(), 0.0);
        else
            waiting.push_back(std::move(request));
    }
    if (waiting.empty())
        return;
    std::lock_guard lock(request_mutex_);
    picture_requests_.insert(picture_requests_.begin(), std::make_move_iterator(waiting.begin()),
                             std::make_move_iterator(waiting.end()));
}

QImage VideoDecoder::pictureOfSeek() {
    // A converter of its own: the sink's pooled buffers stay with the pictures to show, and the
    // picture handed out owns its pixels.
    PictureConverter converter(0, stream_.turn_deg);
    std::string failure;
    const VideoPicturePtr picture =
        converter.convert(*seek_frame_, seek_frame_s_, QSize(), &failure);
    if (!picture) {
        failures_.note("a video frame cannot be converted for a snapshot: " + failure);
        return {};
    }
    return picture->image.copy();
}

void VideoDecoder::serveConvertAgain() {
    std::optional<Request> request;
    {
        std::lock_guard lock(request_mutex_);
        request.swap(request_);
    }
    if (!request || request->serial != seek_frame_serial_ || request->position_s != seek_frame_s_ ||
        controls_.stale(request->serial))
        return;
    std::uint64_t version = 0;
    if (auto picture = convertForSink(*seek_frame_, seek_frame_s_, version))
        presenter_.replaceShown(std::move(picture), request->serial, seek_frame_s_, version);
}

void VideoDecoder::followRate() {
    const Timeline::Rate rate = timeline_.rateSince();
    if (rate.rate == rate_)
        return;
    std::erase_if(thinned_, [&](const Thinned& t) { return t.until_s <= rate.from_s; });
    if (rate.rate < rate_ && rate_ > 1.0) {
        // The queue holds at most so many pictures of the faster speed, after those chosen
        // before it: that far, whatever this player had queued, each player chooses alike.
        double from_s = rate.from_s;
        for (const Thinned& t : thinned_)
            from_s = std::max(from_s, t.until_s);
        thinned_.push_back(
            {rate_, from_s + static_cast<double>(PictureBudget::kPicturesAhead.max_entries) *
                                 timing::pictureClock_s(timing_.frame_duration_s, rate_) * rate_});
    }
    rate_ = rate.rate;
    if (rate_ > 1.0)
        frames_.dropWhere([this](const FrameQueue::Head& head) {
            return !head.immediate && !keptAtRate(head.position_s, head.key);
        });
    presenter_.rateFollowed(rate_);
}

bool VideoDecoder::keptAtRate(double position_s, bool key) const {
    double rate = rate_;
    for (const Thinned& t : thinned_)
        if (position_s < t.until_s)
            rate = std::max(rate, t.rate);
    const DecodeLoad::Reduction reduction = load_.at(position_s);
    // Only key frames are decoded at all then. Below that they are queued too, for the presenter to
    // pass over unless on a slot: a climb to key frames only then finds them queued.
    if (reduction.key_frames_only || (key && reduction.pictures_per_s > 0.0))
        return true;
    return timing::keptAtSpeed(position_s + controls_.gridStart(), timing_.frame_duration_s, rate,
                               reduction.pictures_per_s);
}

void VideoDecoder::followLoad() {
    if (load_.changed())
        frames_.dropWhere([this](const FrameQueue::Head& head) {
            return !head.immediate && !keptAtRate(head.position_s, head.key);
        });
}

void VideoDecoder::run() {
    AVCodecContext* codec = stream_.codec.get();
    auto frame = ffmpeg::makeFrame();
    PacketQueue::Item item;
    for (;;) {
        serveConvertAgain();
        serveTakePicture();
        followRate();
        followLoad();
        const bool running = timeline_.running();
        const FrameQueue::Room room =
            frames_.waitForRoom(running ? SIZE_MAX : PictureBudget::kHeldPicturesAhead);
        if (room == FrameQueue::Room::Aborted)
            return;
        if (room == FrameQueue::Room::Woken)
            continue;
        // Only a stepping job waits for steps; the changes are read before the look, so a step
        // that comes in between is not missed.
        if (job_.kind == PlaybackControls::Job::Kind::Fill) {
            const std::uint64_t changes = controls_.stageChanges();
            if (storedFarEnough()) {
                controls_.waitStage(changes, std::nullopt);
                continue;
            }
        }
        DecodeAheadTurns::Turn turn;
        if (decodingAhead() && !turn.take(kTurnWait))
            continue;
        // Once a newer seek is on its way, what is left of this one would be decoded for nothing:
        // the packets are dropped until the new seek's come.
        const int rc = controls_.jobStale(serial_) ? AVERROR(EAGAIN)
                                                   : avcodec_receive_frame(codec, frame.get());
        if (rc == 0) {
            onFrame(frame);
            continue;
        }
        if (rc == AVERROR_EOF) {
            // The drain may have brought the seek's picture that a request waits for: it is
            // served before the thread sleeps on a packet queue that the input's end leaves
            // empty (after the flush, the decoder wants input again).
            onDrained();
            continue;
        }
        if (rc != AVERROR(EAGAIN)) {
            PlaybackCounters::count(counters_.decode_failures);
            failures_.note("a video frame cannot be decoded: " + ffmpeg::errorText(rc));
        }
        // The decoder wants input. No turn is held while waiting for it; the decoding that the
        // packet sets off takes one again.
        turn.give();
        const PacketQueue::Taken taken = packets_.take(item);
        if (taken == PacketQueue::Taken::Aborted)
            return;
        if (taken != PacketQueue::Taken::Item)
            continue;
        // A packet of a newer seek (or one left over, to be dropped) does not wait.
        while (item.serial == serial_ && decodingAhead() && !turn.take(kTurnWait))
            followRate();
        onPacket(item);
    }
}

bool VideoDecoder::decodingAhead() const {
    // A seek's picture still to come, or a newer seek to start, is never kept waiting; nor is a
    // player with few pictures left, held ones included: a grid starts its cells as soon as all
    // show their seek's pictures, and cells that had only those then ran dry together.
    if (seeking_ || serial_ != controls_.currentJobSerial() ||
        job_.kind == PlaybackControls::Job::Kind::Fill)
        return false;
    // Held, it waits for other players' seeks: their pictures are wanted on screen now, its
    // stock only once the grid starts.
    if (!timeline_.running() && DecodeAheadTurns::seeksFirst())
        return true;
    return frames_.peek(PictureBudget::kPicturesNeededSoon - 1).has_value();
}

void VideoDecoder::onPacket(PacketQueue::Item& item) {
    AVCodecContext* codec = stream_.codec.get();
    // Left over from before a newer seek: decoded, it would be for nothing.
    if (controls_.jobStale(item.serial))
        return;
    if (item.serial != serial_) {
        serial_ = item.serial;
        job_ = controls_.jobOf(serial_);
        seeking_ = job_.kind == PlaybackControls::Job::Kind::Play;
        target_s_ = seeking_ ? job_.seek_s : job_.from_s;
        sent_towards_target_s_.reset();
        last_decoded_s_.reset();
        job_stored_ = false;
        // glibc keeps the pages of the stored pictures freed on this thread for its next
        // allocations, hundreds of megabytes after a review's steps: they go back to the system.
        if (seeking_ && store_converter_.releaseBuffers())
            malloc_trim(0);
        // After a seek decoding starts at a key frame; at the file's start it starts at the first
        // packet, as FFmpeg does, so a file whose first key frame is damaged still shows what
        // the pictures after it hold.
        need_key_frame_ = serial_ != 0;
        show_key_frame_ = false;
        thinned_.clear();
        pictures_of_seek_ = 0;
        stock_reported_ = false;
        av_frame_unref(candidate_.get());
        candidate_s_.reset();
        avcodec_flush_buffers(codec);
        stamps_.flushed();
        load_.flushed();
        frames_.clearBefore(serial_);
    }
    if (!item.packet) {
        avcodec_send_packet(codec, nullptr);
        return;
    }
    const std::int64_t ts = ffmpeg::timestampOf(*item.packet);
    const std::optional<double> packet_s =
        ts == AV_NOPTS_VALUE
            ? std::nullopt
            : std::optional(ffmpeg::secondsOf(ts, stream_.time_base, timing_.start_s));
    const bool exact = seeking_ || job_.kind == PlaybackControls::Job::Kind::Fill;
    if (!need_key_frame_ && !exact && packet_s) {
        const auto due = timeline_.dueTime(*packet_s);
        if (due && timing::skipToKeyFrame(MasterClock::secondsBetween(*due, clock_.now()), rate_)) {
            need_key_frame_ = true;
            show_key_frame_ = true;
        }
    }
    const bool key_frame = item.packet->flags & AV_PKT_FLAG_KEY;
    if (need_key_frame_) {
        if (!key_frame)
            return;
        need_key_frame_ = false;
    }
    const bool sent =
        load_.beforeSending(*codec, key_frame, packet_s, exact, [&](double position_s) {
            // Stamps given in the packets' order pair each packet with a picture.
            return stream_.decode_order_stamps || keptAtRate(position_s, key_frame);
        });
    if (!sent)
        return;
    codec->skip_frame = discardOf(*item.packet, exact);
    // A damaged packet is skipped; the decoder picks up again at the next good one.
    if (const int rc = avcodec_send_packet(codec, item.packet.get()); rc < 0 && rc != AVERROR_EOF) {
        PlaybackCounters::count(counters_.decode_failures);
        failures_.note("a video packet cannot be decoded: " + ffmpeg::errorText(rc));
        return;
    }
    stamps_.sent(*item.packet);
    if (item.packet->pts != AV_NOPTS_VALUE) {
        const double sent_s =
            ffmpeg::secondsOf(item.packet->pts, stream_.time_base, timing_.start_s);
        if (timing::atOrBefore(sent_s, target_s_))
            sent_towards_target_s_ = std::max(sent_s, sent_towards_target_s_.value_or(sent_s));
    }
    if (load_.keyFrameAlone())
        drainKeyFrame();
}

AVDiscard VideoDecoder::discardOf(const AVPacket& packet, bool exact) const {
    // Where the decoder may leave out more than the frames nothing refers to, nothing is left
    // out: a picture referring to one left out would be shown wrong, and not as a reduced one.
    if (!skips_exactly_)
        return AVDISCARD_DEFAULT;
    if (!exact)
        return load_.leavesOutUnreferenced() ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
    if (packet.pts == AV_NOPTS_VALUE)
        return AVDISCARD_DEFAULT;
    const double frame_s = ffmpeg::secondsOf(packet.pts, stream_.time_base, timing_.start_s);
    return timing::skippableBeforeTarget(frame_s, (packet.flags & AV_PKT_FLAG_KEY) != 0, target_s_,
                                         sent_towards_target_s_)
               ? AVDISCARD_NONREF
               : AVDISCARD_DEFAULT;
}

bool VideoDecoder::keyPicture(const AVFrame& frame) {
    // H.264 marks only its IDR pictures as key frames; an intra picture that starts an open GOP
    // is one a key frame's packet brings as well.
    return frame.key_frame != 0 || frame.pict_type == AV_PICTURE_TYPE_I;
}

void VideoDecoder::drainKeyFrame() {
    AVCodecContext* codec = stream_.codec.get();
    avcodec_send_packet(codec, nullptr);
    auto frame = ffmpeg::makeFrame();
    while (avcodec_receive_frame(codec, frame.get()) == 0)
        onFrame(frame);
    // The next packet sent is a key frame again.
    avcodec_flush_buffers(codec);
    stamps_.flushed();
}

void VideoDecoder::onFrame(ffmpeg::FramePtr& frame) {
    PlaybackCounters::count(counters_.video_frames_decoded);
    const std::int64_t ts = stamps_.stampOf(*frame, *stream_.codec);
    if (ts == AV_NOPTS_VALUE || controls_.jobStale(serial_)) {
        av_frame_unref(frame.get());
        return;
    }
    const double position_s = ffmpeg::secondsOf(ts, stream_.time_base, timing_.start_s);
    if (stream_.sample_aspect_ratio.num > 0 && stream_.sample_aspect_ratio.den > 0)
        frame->sample_aspect_ratio = stream_.sample_aspect_ratio;
    if (job_.kind == PlaybackControls::Job::Kind::Fill) {
        storeFrame(*frame, position_s);
        av_frame_unref(frame.get());
        return;
    }
    if (seeking_) {
        switch (
            timing::seekStep(position_s, target_s_, candidate_s_.has_value(), nextPacketStart())) {
        case timing::SeekStep::Remember:
            av_frame_unref(candidate_.get());
            av_frame_move_ref(candidate_.get(), frame.get());
            candidate_s_ = position_s;
            return;
        case timing::SeekStep::ShowRemembered:
            seeking_ = false;
            showSeekPicture(candidate_, *candidate_s_);
            candidate_s_.reset();
            break; // and this frame in turn
        case timing::SeekStep::ShowThis:
            seeking_ = false;
            av_frame_unref(candidate_.get());
            candidate_s_.reset();
            showSeekPicture(frame, position_s);
            return;
        }
    }
    enqueue(*frame, position_s, false);
    // Let go at once, so the decoder keeps reusing the same few, still cached, buffers: holding
    // every frame queued ahead cost about a fifth of the CPU in a grid of 16.
    av_frame_unref(frame.get());
}

std::optional<double> VideoDecoder::nextPacketStart() const {
    // Only a decoder without delay gives each packet's frame before taking the next packet.
    const AVCodecContext* codec = stream_.codec.get();
    if ((codec->codec->capabilities & AV_CODEC_CAP_DELAY) || codec->has_b_frames > 0)
        return std::nullopt;
    const std::optional<std::int64_t> ts = packets_.nextTimestamp(serial_);
    if (!ts)
        return std::nullopt;
    return ffmpeg::secondsOf(*ts, stream_.time_base, timing_.start_s);
}

void VideoDecoder::storeFrame(const AVFrame& frame, double position_s) {
    if (last_decoded_s_)
        serve(store_.endAt(*last_decoded_s_, position_s));
    last_decoded_s_ = position_s;
    std::uint64_t version = 0;
    const std::optional<QSize> display_size = presenter_.displaySize(version);
    if (display_size && timing::atOrBefore(job_.from_s, position_s) &&
        !timing::atOrBefore(job_.until_s, position_s)) {
        std::string failure;
        VideoPicturePtr picture =
            store_converter_.convert(frame, position_s, *display_size, &failure);
        if (!picture && !failure.empty()) {
            PlaybackCounters::count(counters_.conversion_failures);
            failures_.note("a video frame cannot be converted: " + failure);
        }
        serve(store_.put(std::move(picture), position_s, version, serial_));
    }
    // A step waiting for an instant decoded past without a picture of its own gets the one
    // before; were it left waiting, the job it counts on, done, would bring nothing more.
    serve(store_.passed(serial_, job_.from_s, position_s));
    job_stored_ = !controls_.jobReached(serial_, position_s);
}

void VideoDecoder::serve(std::optional<PictureStore::Served> served) {
    if (served && callbacks_.step_served)
        callbacks_.step_served(*served);
}

bool VideoDecoder::storedFarEnough() const {
    if (job_.kind != PlaybackControls::Job::Kind::Fill || serial_ != controls_.currentJobSerial())
        return false;
    // Only pictures up to where this job has got count: those kept from before, ahead of a step
    // that waits for this job, must not hold it back (the step would wait for ever).
    return job_stored_ ||
           (last_decoded_s_ && store_.aheadOfFocus(*last_decoded_s_) >= store_.capacity() / 2);
}

void VideoDecoder::onDrained() {
    if (job_.kind == PlaybackControls::Job::Kind::Fill) {
        // The last frame lasts to the end of the media, and the job has stored all it can: it
        // brings no picture a step could wait for any more.
        constexpr double kEnd_s = std::numeric_limits<double>::infinity();
        if (last_decoded_s_)
            serve(store_.endAt(*last_decoded_s_, kEnd_s));
        serve(store_.passed(serial_, job_.from_s, kEnd_s));
        job_stored_ = !controls_.jobReached(serial_, kEnd_s);
        avcodec_flush_buffers(stream_.codec.get());
        stamps_.flushed();
        load_.flushed();
        return;
    }
    if (candidate_s_)
        showSeekPicture(candidate_, *candidate_s_);
    candidate_s_.reset();
    seeking_ = false;
    controls_.seekPictureQueued(serial_);
    if (!stock_reported_)
        reportStocked();
    avcodec_flush_buffers(stream_.codec.get());
    stamps_.flushed();
    load_.flushed();
    controls_.videoDrained(serial_);
    callbacks_.wake_presenter();
}

void VideoDecoder::showSeekPicture(ffmpeg::FramePtr& frame, double position_s) {
    enqueue(*frame, position_s, true);
    controls_.seekPictureQueued(serial_);
    // Only a seek's picture keeps its decoded frame, as it is the one most likely held on screen
    // and converted again for a new size (any other held picture is decoded again).
    std::swap(seek_frame_, frame);
    av_frame_unref(frame.get());
    seek_frame_s_ = position_s;
    seek_frame_serial_ = serial_;
}

VideoPicturePtr VideoDecoder::convertForSink(const AVFrame& frame, double position_s,
                                             std::uint64_t& sink_version) {
    const std::optional<QSize> display_size = presenter_.displaySize(sink_version);
    if (!display_size)
        return nullptr;
    std::string failure;
    VideoPicturePtr picture = converter_.convert(frame, position_s, *display_size, &failure);
    if (!picture && !failure.empty()) {
        PlaybackCounters::count(counters_.conversion_failures);
        failures_.note("a video frame cannot be converted: " + failure);
    }
    return picture;
}

void VideoDecoder::enqueue(const AVFrame& frame, double position_s, bool seek_picture) {
    if (controls_.jobStale(serial_))
        return;
    if (!seek_picture) {
        // Not shown at this speed: decoded only for the frames after it.
        if (!std::exchange(show_key_frame_, false) && !keptAtRate(position_s, keyPicture(frame)))
            return;
        if (const auto due = timeline_.dueTime(position_s)) {
            const auto now = clock_.now();
            const double late_s = MasterClock::secondsBetween(*due, now);
            load_.noteDecoded(late_s, now);
            if (timing::dropBeforeConverting(
                    late_s,
                    timing::pictureClock_s(timing_.frame_duration_s, rate_,
                                           load_.at(position_s).pictures_per_s),
                    MasterClock::secondsBetween(presenter_.lastShown(), now))) {
                PlaybackCounters::count(counters_.video_frames_dropped);
                return;
            }
        }
    }
    FrameQueue::Entry entry;
    entry.picture = convertForSink(frame, position_s, entry.sink_version);
    if (entry.picture)
        entry.bytes = static_cast<std::size_t>(entry.picture->image.sizeInBytes());
    entry.position_s = position_s;
    entry.serial = serial_;
    entry.immediate = seek_picture;
    entry.reduced = load_.reduced(position_s);
    entry.key = keyPicture(frame);
    if (frames_.push(std::move(entry)) || seek_picture)
        callbacks_.wake_presenter();
    if (!stock_reported_ && ++pictures_of_seek_ >= PictureBudget::kPicturesNeededSoon)
        reportStocked();
}

void VideoDecoder::reportStocked() {
    stock_reported_ = true;
    if (callbacks_.stocked)
        callbacks_.stocked(serial_);
}
