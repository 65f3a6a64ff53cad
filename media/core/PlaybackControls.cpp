/*
 * Keeps two serials under one lock: seek_serial_ grows with every seek or step, job_serial_
 * follows only when a new job comes with it. Stages compare the serial they work under with these
 * to notice that their work is out of date. Sleeping goes by change counts: a thread notes the
 * count, looks at the state, then waits for the count to differ from the one noted, so a change in
 * between is not lost. seek_under_way_ pairs each seekBegan with one seekEnded, both called after
 * the lock is released.
 */
#include "PlaybackControls.h"

#include "DecodeAheadTurns.h"
#include "TimingRules.h"

#include <algorithm>
#include <utility>

PlaybackControls::PlaybackControls(bool audio_enabled) : audio_enabled_(audio_enabled) {}

PlaybackControls::~PlaybackControls() {
    // An engine closed mid-seek keeps no other player's turns back.
    if (seek_under_way_)
        DecodeAheadTurns::seekEnded();
}

std::optional<int> PlaybackControls::startSeek(double position_s,
                                               std::optional<int> only_from_serial) {
    return startJob(only_from_serial, Job{.kind = Job::Kind::Play, .seek_s = position_s});
}

int PlaybackControls::startStep(std::optional<Job> job) {
    // Without a serial to compare, startJob always returns one, so there is a value to
    // dereference.
    return *startJob(std::nullopt, job);
}

// With both serials at 4, a step without a job makes seek_serial_ 5 and leaves job_serial_ at 4:
// stale(4) turns true, jobStale(4) stays false, and decoding goes on.
std::optional<int> PlaybackControls::startJob(std::optional<int> only_from_serial,
                                              std::optional<Job> job) {
    int serial = 0;
    bool began = false;
    {
        std::lock_guard lock(mutex_);
        // Compared under the same lock that raises the serial, so no other seek can slip in
        // between.
        if (only_from_serial && *only_from_serial != seek_serial_)
            return std::nullopt;
        serial = ++seek_serial_;
        if (job) {
            job_ = *job;
            job_.seek_s = std::max(0.0, job_.seek_s);
            job_serial_ = serial;
            job_reached_s_.reset();
        }
        ++reader_changes_;
        ++stage_changes_;
        // A seek begun while another is under way is not counted again; the one count lasts until
        // the picture of the newest is queued. After an abort none is counted, as nothing would
        // end it.
        began = video_present_ && !seek_under_way_ && !aborted();
        seek_under_way_ = seek_under_way_ || began;
    }
    if (began)
        DecodeAheadTurns::seekBegan();
    return serial;
}

bool PlaybackControls::stale(int serial) const {
    std::lock_guard lock(mutex_);
    return aborted() || serial != seek_serial_;
}

bool PlaybackControls::jobStale(int serial) const {
    std::lock_guard lock(mutex_);
    return aborted() || serial != job_serial_;
}

int PlaybackControls::currentJobSerial() const {
    std::lock_guard lock(mutex_);
    return job_serial_;
}

PlaybackControls::Job PlaybackControls::jobOf(int serial) const {
    std::lock_guard lock(mutex_);
    // For an older serial this is a default job, playing from 0, which looks like a real one; only
    // jobStale tells them apart.
    return serial == job_serial_ ? job_ : Job{};
}

int PlaybackControls::currentSerial() const {
    std::lock_guard lock(mutex_);
    return seek_serial_;
}

double PlaybackControls::seekTarget(int serial) const {
    std::lock_guard lock(mutex_);
    return serial == job_serial_ ? job_.seek_s : 0.0;
}

bool PlaybackControls::jobReached(int serial, double position_s) {
    {
        std::lock_guard lock(mutex_);
        if (aborted() || serial != job_serial_)
            return false;
        // Taken before the new position overwrites the old, so the read thread is woken just once,
        // on reaching the end. With until_s at 10, a picture at 9 returns true, one at 10 wakes
        // the reader and returns false, one at 11 only returns false.
        const bool stored_before =
            job_reached_s_ && timing::atOrBefore(job_.until_s, *job_reached_s_);
        job_reached_s_ = position_s;
        if (!timing::atOrBefore(job_.until_s, position_s))
            return true;
        if (stored_before)
            return false;
        ++reader_changes_;
    }
    reader_changed_.notify_all();
    return false;
}

std::optional<double> PlaybackControls::jobReachedOf(int serial) const {
    std::lock_guard lock(mutex_);
    return serial == job_serial_ ? job_reached_s_ : std::nullopt;
}

void PlaybackControls::abort() {
    bool ended = false;
    {
        std::lock_guard lock(mutex_);
        // Set under the lock although it is atomic: a waiter that has just found it false would
        // otherwise miss the wake-up and sleep on.
        aborted_.store(true, std::memory_order_release);
        ended = std::exchange(seek_under_way_, false);
    }
    if (ended)
        DecodeAheadTurns::seekEnded();
    notifyAll();
}

void PlaybackControls::notifyAll() {
    // Counts first, wakes second: a thread woken with its count unchanged goes back to sleep.
    markChanged();
    wakeAll();
}

void PlaybackControls::markChanged() {
    std::lock_guard lock(mutex_);
    ++reader_changes_;
    ++stage_changes_;
}

void PlaybackControls::wakeAll() {
    reader_changed_.notify_all();
    stage_changed_.notify_all();
}

void PlaybackControls::notifyReader() {
    {
        std::lock_guard lock(mutex_);
        ++reader_changes_;
    }
    reader_changed_.notify_one();
}

PlaybackControls::ReaderView PlaybackControls::readerView() const {
    std::lock_guard lock(mutex_);
    // Count and state are copied under one lock, so whatever changes after this view makes
    // waitReader(seen) return at once. job_stored is for Fill jobs alone.
    return {reader_changes_,
            job_serial_,
            job_,
            job_.seek_s,
            last_picture_shown_serial_ == job_serial_,
            job_.kind == Job::Kind::Fill && job_reached_s_ &&
                timing::atOrBefore(job_.until_s, *job_reached_s_)};
}

void PlaybackControls::waitReader(std::uint64_t seen,
                                  std::optional<MasterClock::TimePoint> deadline) {
    std::unique_lock lock(mutex_);
    const auto changed = [&] { return aborted() || reader_changes_ != seen; };
    if (deadline)
        reader_changed_.wait_until(lock, *deadline, changed);
    else
        reader_changed_.wait(lock, changed);
}

// To be read before looking at the state that decides whether to wait; read afterwards, it would
// hide a change made in between.
std::uint64_t PlaybackControls::stageChanges() const {
    std::lock_guard lock(mutex_);
    return stage_changes_;
}

void PlaybackControls::waitStage(std::uint64_t seen,
                                 std::optional<MasterClock::TimePoint> deadline) {
    std::unique_lock lock(mutex_);
    const auto changed = [&] { return aborted() || stage_changes_ != seen; };
    if (deadline)
        stage_changed_.wait_until(lock, *deadline, changed);
    else
        stage_changed_.wait(lock, changed);
}

void PlaybackControls::setVideoPresent() {
    std::lock_guard lock(mutex_);
    video_present_ = true;
}

// Reporting the same serial again does no harm: the exchange lets only the first report end the
// seek.
void PlaybackControls::seekPictureQueued(int serial) {
    bool ended = false;
    {
        std::lock_guard lock(mutex_);
        // A newer seek is still under way.
        if (serial == seek_serial_)
            ended = std::exchange(seek_under_way_, false);
    }
    if (ended)
        DecodeAheadTurns::seekEnded();
}

void PlaybackControls::videoDrained(int serial) {
    std::lock_guard lock(mutex_);
    video_drained_serial_ = serial;
}

bool PlaybackControls::videoDrainedFor(int serial) const {
    std::lock_guard lock(mutex_);
    return video_drained_serial_ == serial;
}

void PlaybackControls::lastPictureShown(int serial) {
    {
        std::lock_guard lock(mutex_);
        // A repeated report neither raises the count nor wakes the read thread.
        if (last_picture_shown_serial_ == serial)
            return;
        last_picture_shown_serial_ = serial;
        ++reader_changes_;
    }
    reader_changed_.notify_all();
}

bool PlaybackControls::setAudioEnabled(bool enabled) {
    {
        // The count moves with the switch, so that whoever sees sound wanted sees its count.
        std::lock_guard lock(mutex_);
        if (audio_enabled_.load() == enabled)
            return false;
        // Off and on again between two looks of the read thread leaves the switch as it was, but
        // the count has gone up by one.
        if (enabled)
            ++audio_epoch_;
        audio_enabled_.store(enabled);
    }
    // Called once the block has released the lock, because markChanged takes it again and the
    // mutex is not recursive.
    notifyAll();
    return true;
}

// Wakes the threads even when the value stays the same; they look again and find nothing new.
void PlaybackControls::setAudioDevicePresent(bool present) {
    audio_device_present_.store(present);
    notifyAll();
}

int PlaybackControls::soundEpoch() const {
    std::lock_guard lock(mutex_);
    return audio_epoch_;
}
