/*
 * Runs one player as a chain of stages joined by queues. The read thread opens the input, builds
 * the video stage and starts its thread, then fills the packet queues; the video and audio threads
 * decode from them, and a presenter shared between players shows the pictures queued in frames_.
 * Seeks and steps take a new serial from controls_, by which older pictures and sound are told
 * apart and cleared, and then wake the stages. The decoders are made only after opening succeeds,
 * so calls that need one must allow for its absence.
 */
#include "PlaybackEngine.h"

#include "AudioDecoder.h"
#include "Demuxer.h"
#include "PictureBudget.h"
#include "PictureScan.h"
#include "ThreadName.h"
#include "VideoDecoder.h"
#include "WakeBatch.h"

#include <atomic>

namespace {

// The reader is woken to refill only when a queue runs this low, so that it reads in bursts
// rather than waking for every packet.
constexpr int kRefillPackets = 8;

// Players take their refill marks in turn: players started together then refill at different
// moments rather than all at once.
FrameQueue::Limits staggeredLimits() {
    // Shared by all engines and atomic, so engines constructed on different threads still draw
    // different numbers; nothing else depends on the order.
    static std::atomic<unsigned> players{0};
    FrameQueue::Limits limits = PictureBudget::kPicturesAhead;
    // With 3 marks, for example, successive players add 0, 1, 2 and then 0 again to the common
    // refill level.
    limits.refill_at +=
        players.fetch_add(1, std::memory_order_relaxed) % PictureBudget::kRefillMarks;
    return limits;
}

} // namespace

// The parameters are moved from, so later initialisers read the members instead. Members are
// initialised in declaration order, so path_, timeline_ and clock_ must stay declared ahead of
// failures_, audio_ring_ and picture_presenter_, which use them.
PlaybackEngine::PlaybackEngine(std::string path, std::shared_ptr<Timeline> timeline,
                               QAudioFormat audio_format, bool audio_enabled, Events events,
                               VideoSink* sink, std::shared_ptr<const MasterClock::Source> clock,
                               std::shared_ptr<DecodeLoad> load)
    : path_(std::move(path)), timeline_(std::move(timeline)), clock_(std::move(clock)),
      load_(std::move(load)), audio_format_(audio_format), events_(std::move(events)),
      audio_ring_(std::make_shared<AudioRing>(audio_format, timeline_, clock_)), failures_(path_),
      controls_(audio_enabled), video_packets_([this](int left) {
          if (left <= kRefillPackets)
              controls_.notifyReader();
      }),
      audio_packets_([this](int left) {
          if (left <= kRefillPackets)
              controls_.notifyReader();
      }),
      frames_(staggeredLimits()), presenter_(FramePresenter::shared()),
      picture_presenter_(frames_, controls_, *timeline_, *clock_, counters_, load_.get(),
                         PicturePresenter::Requests{
                             .convert_again =
                                 [this](int serial, double position_s) {
                                     // A stored picture has no frame kept to convert again.
                                     if (controls_.jobOf(serial).kind ==
                                             PlaybackControls::Job::Kind::Play &&
                                         serial == controls_.currentJobSerial())
                                         video_decoder_->convertAgain(serial, position_s);
                                     else
                                         startSeek(position_s, serial);
                                 },
                             .decode_again = [this](double position_s,
                                                    int serial) { startSeek(position_s, serial); },
                             .wake = [this] { presenter_->wake(); },
                             .position_shown =
                                 [this](int serial) {
                                     if (events_.position_shown)
                                         events_.position_shown(serial);
                                 }}) {
    picture_presenter_.setVideoSink(sink);
    presenter_->add(this);
    // Started last, because the new thread uses the members set up above at once.
    read_thread_ = std::thread(&PlaybackEngine::readThread, this);
}

PlaybackEngine::~PlaybackEngine() {
    // The wake-up queued by wakeStages() captures this and is filed under the same pointer; left
    // in an open batch, it would run on a destroyed engine.
    WakeBatch::forget(this);
    presenter_->remove(this);
    picture_presenter_.setVideoSink(nullptr);
    // Everything a stage may be waiting on is aborted before the first join; a thread still
    // blocked on a queue would keep the join waiting forever.
    controls_.abort();
    video_packets_.abort();
    audio_packets_.abort();
    frames_.abort();
    // The read thread goes first because it starts the video thread, and its demuxer's events
    // start and end the audio thread. Once it has finished, the other two handles no longer
    // change.
    if (read_thread_.joinable())
        read_thread_.join();
    if (video_thread_.joinable())
        video_thread_.join();
    if (audio_thread_.joinable())
        audio_thread_.join();
}

void PlaybackEngine::startSound(MediaInput::Stream sound, double start_s) {
    audio_decoder_ = std::make_unique<AudioDecoder>(std::move(sound), start_s, audio_format_,
                                                    audio_packets_, *audio_ring_, controls_,
                                                    *timeline_, *clock_, counters_, failures_);
    audio_thread_ = std::thread([this] {
        ThreadName::setCurrent("tl-audio");
        audio_decoder_->run();
    });
    counters_.sound_stage.store(true);
}

void PlaybackEngine::endSound() {
    // The audio thread runs inside audio_decoder_, so it has to be stopped and joined before the
    // decoder is destroyed.
    audio_decoder_->stop();
    audio_thread_.join();
    audio_decoder_.reset();
    // What the stage still pushed after sound was switched off is not to be heard once it is on.
    audio_ring_->clear(controls_.currentSerial());
    counters_.sound_stage.store(false);
}

int PlaybackEngine::seek(double position_s) {
    // Dereferencing relies on controls_ giving a serial whenever no only_from_serial restricts the
    // seek.
    return *startSeek(position_s, std::nullopt);
}

// Shows a stored picture if there is one, and otherwise leaves a request in the store that the
// step_served callback answers later. A decoding job is started only when stepping::nextJob()
// finds that the one under way does not serve.
int PlaybackEngine::step(double position_s) {
    std::uint64_t version = 0;
    picture_presenter_.displaySize(version);
    const int current_job = controls_.currentJobSerial();
    const auto job = stepping::nextJob(store_.coverage(position_s, version), position_s,
                                       frame_duration_s_.load(), controls_.jobOf(current_job),
                                       controls_.jobReachedOf(current_job));
    frames_.clearBefore(controls_.currentSerial() + 1);
    const int serial = controls_.startStep(job);
    // Clears again with the serial really given, for pictures queued since the first clear.
    frames_.clearBefore(serial);
    // The request waits on the job that will bring the picture. If job 5 serves and the step gets
    // serial 6, it waits on 5 but is shown as 6; with a new job both are 6.
    if (const auto found =
            store_.findOrWait(position_s, version, serial, job ? serial : current_job))
        showStored(*found, serial);
    wakeStages();
    return serial;
}

// A picture left from an earlier serial does not count, even if its time fits, nor does a reduced
// one. With 0.04 s frames, a picture at 1.00 s shows 1.039 s but not 1.04 s.
bool PlaybackEngine::showsPosition(double position_s) const {
    const auto on_show = picture_presenter_.onShow();
    return on_show && on_show->serial == controls_.currentSerial() && !on_show->reduced &&
           stepping::covers(on_show->position_s, on_show->position_s + frame_duration_s_.load(),
                            position_s);
}

void PlaybackEngine::showStored(const PictureStore::Found& found, int serial) {
    FrameQueue::Entry entry;
    entry.picture = found.picture;
    entry.bytes = static_cast<std::size_t>(found.picture->image.sizeInBytes());
    entry.position_s = found.position_s;
    entry.serial = serial;
    // timing::headDue() takes an immediate picture as due now, even while the timeline is held, as
    // it may well be during stepping.
    entry.immediate = true;
    entry.sink_version = found.version;
    frames_.push(std::move(entry));
    controls_.seekPictureQueued(serial);
    presenter_->wake();
}

std::optional<int> PlaybackEngine::startSeek(double position_s,
                                             std::optional<int> only_from_serial) {
    // The pictures queued so far are older than this seek: they go before it wakes the stages.
    // Dropped after, they could still hold the converter's buffers while this thread waited
    // behind the woken ones, and the seek's first pictures found none free.
    const int current = controls_.currentSerial();
    // A seek tied to a serial that has been superseded must leave the queue alone: with
    // only_from_serial 4 and current serial 5, the pictures queued belong to the newer request.
    if (!only_from_serial || *only_from_serial == current)
        frames_.clearBefore(current + 1);
    // The condition is passed on because another thread may have started a seek since current was
    // read; an empty result means this one was not started.
    const std::optional<int> serial = controls_.startSeek(position_s, only_from_serial);
    if (serial) {
        frames_.clearBefore(*serial);
        // Unlike step(), which lives off the stored pictures, a seek empties the store of what
        // came before it.
        store_.clear(*serial);
        wakeStages();
    }
    return serial;
}

void PlaybackEngine::takePicture(int serial,
                                 std::function<void(QImage picture, double position_s)> taken) {
    // Without a video decoder the callback is still called, before this returns, with a null image
    // and position 0, so a caller waiting for it is not left hanging.
    if (video_decoder_)
        video_decoder_->takePicture(serial, std::move(taken));
    else
        taken(QImage(), 0.0);
}

void PlaybackEngine::timelineChanged() {
    // Marked before the wake, so that a stage that wakes finds the change already there.
    controls_.markChanged();
    wakeStages();
}

void PlaybackEngine::rateChanged() {
    // wakeStages() does not call the packet queues, so a video thread waiting there for a packet's
    // time at the old rate needs a wake of its own.
    video_packets_.wake();
    timelineChanged();
}

void PlaybackEngine::wakeStages() {
    WakeBatch::wake(this, [this] {
        controls_.wakeAll();
        // The video thread also looks again when it waits for room: after a seek's clear, or
        // with a held timeline's few pictures ahead, to fill a burst once the timeline runs.
        frames_.wakeProducer();
    });
    // Every player shares the presenter: a batch wakes it once, not once for each player.
    WakeBatch::wake(presenter_.get(), [presenter = presenter_] { presenter->wake(); });
}

void PlaybackEngine::setAudioEnabled(bool enabled) {
    // Silences what is already in the ring at once; endSound() clears it again when the stage has
    // ended.
    if (controls_.setAudioEnabled(enabled) && !enabled)
        audio_ring_->clear(controls_.currentSerial());
}

void PlaybackEngine::setAudioDevicePresent(bool present) {
    controls_.setAudioDevicePresent(present);
}

void PlaybackEngine::setVideoSink(VideoSink* sink) {
    picture_presenter_.setVideoSink(sink);
}

PlaybackStatistics PlaybackEngine::statistics() const {
    return counters_.snapshot();
}

std::optional<MasterClock::TimePoint> PlaybackEngine::presentDue(MasterClock::TimePoint now) {
    // The presenter's pass reads the steady clock once for every player; a clock of the engine's
    // own is asked instead.
    return picture_presenter_.presentDue(clock_ == MasterClock::steady() ? now : clock_->now());
}

void PlaybackEngine::publishChosen() {
    picture_presenter_.publishChosen();
}

void PlaybackEngine::readThread() {
    ThreadName::setCurrent("tl-read");
    demuxer_ = std::make_unique<Demuxer>(path_, video_packets_, audio_packets_, *audio_ring_,
                                         controls_, *timeline_, *clock_, counters_);
    Demuxer::Opened opened;
    if (std::string reason = demuxer_->open(opened); !reason.empty()) {
        // A failure after abort() is not reported, since the engine is then being torn down.
        if (!controls_.aborted())
            events_.failed(reason);
        return;
    }
    // Stored atomically because step() and showsPosition() read it from other threads.
    frame_duration_s_.store(opened.frame_duration_s);
    picture_presenter_.setFrameDuration(opened.frame_duration_s);
    if (opened.video.codec) {
        controls_.setVideoPresent();
        if (!opened.video.decode_order_stamps)
            scan_ = std::make_unique<PictureScan>(path_, opened.video.index, opened.info.duration_s,
                                                  pictures_);
        video_decoder_ = std::make_unique<VideoDecoder>(
            std::move(opened.video), VideoDecoder::Timing{opened.start_s, opened.frame_duration_s},
            video_packets_, frames_, controls_, *timeline_, *clock_, picture_presenter_, store_,
            counters_, failures_, load_.get(),
            VideoDecoder::Callbacks{.wake_presenter = [this] { presenter_->wake(); },
                                    .stocked = events_.stocked,
                                    .step_served =
                                        [this](const PictureStore::Served& served) {
                                            // Completes a step() that found nothing stored: the
                                            // picture is queued under the serial that step
                                            // returned.
                                            showStored(served.found, served.request.serial);
                                        }});
    }
    // Reported once the video decoder exists, but before its thread and the reading start, so that
    // stocked and ended do not come ahead of it.
    events_.opened(opened.info);
    if (video_decoder_)
        video_thread_ = std::thread([this] {
            ThreadName::setCurrent("tl-video");
            video_decoder_->run();
        });
    Demuxer::Events events;
    events.sound_wanted = [this, start_s = opened.start_s](MediaInput::Stream sound) {
        startSound(std::move(sound), start_s);
    };
    events.sound_unwanted = [this] { endSound(); };
    events.ended = events_.ended;
    demuxer_->run(events);
}
