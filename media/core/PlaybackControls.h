// What the stages of one player's engine share: the seek serial and target, the abort flag, the
// wake-ups of the read thread and of the decoding threads, how far the pictures of a seek have
// got towards the end, and whether sound is wanted. Thread-safe; its lock is a leaf (nothing else
// is locked while it is held).
#pragma once

#include "MasterClock.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <mutex>
#include <optional>

class PlaybackControls {
public:
    // What the read and video threads decode for: a seek for playing (its picture shown, then
    // pictures queued ahead), or, while the user steps through frames, decoding that keeps the
    // pictures around the stepping position in the engine's store. A step whose picture is in
    // the store already starts no job: the one under way goes on.
    struct Job {
        enum class Kind {
            Play, // show the picture at seek_s, queue those after it
            Step, // show the picture at seek_s; store [from_s, until_s)
            Fill, // store [from_s, until_s) only
        };
        Kind kind = Kind::Play;
        double seek_s = 0.0; // where reading starts (at the key frame before it)
        double from_s = 0.0;
        double until_s = std::numeric_limits<double>::infinity();
        bool operator==(const Job&) const = default;
    };

    explicit PlaybackControls(bool audio_enabled);
    ~PlaybackControls();
    PlaybackControls(const PlaybackControls&) = delete;
    PlaybackControls& operator=(const PlaybackControls&) = delete;

    // Starts a seek to position_s and returns its serial, unless only_from_serial is given and
    // a newer seek came first. Wakes no thread: the caller does (wakeAll), so that the seeks of
    // many players can wake their threads together. The seek starts a job of playing from
    // position_s.
    std::optional<int> startSeek(double position_s, std::optional<int> only_from_serial);
    // Likewise for a step: it starts the job given, or with none the job under way goes on
    // under its own serial.
    int startStep(std::optional<Job> job);
    // Whether the picture of serial is out of date: aborted, or a newer seek is pending.
    bool stale(int serial) const;
    int currentSerial() const;
    // Whether decoding for the job of serial should stop: aborted, or a newer job is pending.
    bool jobStale(int serial) const;
    // The serial of the job under way, and the job.
    int currentJobSerial() const;
    Job jobOf(int serial) const;
    // Where the job with this serial reads from; 0 when a newer one came since.
    double seekTarget(int serial) const;
    // Video thread: the stepping job with this serial has decoded the picture at position_s.
    // Once that is at or past the job's end it has stored all it is to, and the read thread
    // stops reading for it. True while the job goes on.
    bool jobReached(int serial, double position_s);
    // Where the job with this serial has decoded to (the start of its latest picture); none
    // before its first picture or when a newer job came.
    std::optional<double> jobReachedOf(int serial) const;

    // From now on every stage stops at its next look; wakes them all.
    void abort();
    bool aborted() const { return aborted_.load(std::memory_order_acquire); }

    // Something the read thread and the stages wait for changed: markChanged, then wakeAll.
    void notifyAll();
    // Lets the read thread and the stages see a change once they look, without waking them.
    void markChanged();
    // Wakes the read thread and the stages to look.
    void wakeAll();
    void notifyReader();

    // What the read thread decides on, read at once.
    struct ReaderView {
        std::uint64_t seen = 0; // for waitReader
        int serial = 0;         // the job's
        Job job;
        double target_s = 0.0;
        bool last_picture_shown = false; // of this seek, after its input ended
        bool job_stored = false;         // a stepping job has stored all it is to
    };
    ReaderView readerView() const;
    // The read thread sleeps until deadline (none: for ever) or until anything changes after
    // `seen`.
    void waitReader(std::uint64_t seen, std::optional<MasterClock::TimePoint> deadline);
    // Likewise for the decoding threads.
    std::uint64_t stageChanges() const;
    void waitStage(std::uint64_t seen, std::optional<MasterClock::TimePoint> deadline);

    // Read thread, before the first seek: the file has pictures, so every seek from now on is
    // under way (see DecodeAheadTurns) until its picture is queued or none will come.
    void setVideoPresent();
    // Video thread: the seek's picture is queued, or none will come.
    void seekPictureQueued(int serial);

    // Video thread: every picture of this seek has been queued (input ended).
    void videoDrained(int serial);
    bool videoDrainedFor(int serial) const;
    // Presenter: the last of them has been shown; wakes the read thread, which reports the end.
    void lastPictureShown(int serial);

    // Sound wanted or not; true when that changed. Switched back on, the sound continues from
    // later packets: the read thread then starts its sound stage afresh (see soundEpoch).
    bool setAudioEnabled(bool enabled);
    bool audioEnabled() const { return audio_enabled_.load(); }
    // Counts the times sound was switched on: a sound stage started for an older count missed
    // packets since, even when the read thread saw sound wanted all along.
    int soundEpoch() const;
    void setAudioDevicePresent(bool present);
    bool audioDevicePresent() const { return audio_device_present_.load(); }

    // Where the player's time 0 lies on its grid's time: the slots by which pictures are left out
    // (above normal speed, or for the grid's load) are the grid's, so that cells whose channels
    // were recorded apart leave out the same instants.
    void setGridStart(double start_s) { grid_start_s_.store(start_s); }
    double gridStart() const { return grid_start_s_.load(); }

private:
    std::optional<int> startJob(std::optional<int> only_from_serial, std::optional<Job> job);

    std::atomic<bool> aborted_{false};
    std::atomic<bool> audio_enabled_;
    std::atomic<bool> audio_device_present_{false};
    std::atomic<double> grid_start_s_{0.0};

    mutable std::mutex mutex_;
    std::condition_variable reader_changed_; // the read thread waits on it
    std::condition_variable stage_changed_;  // the video and audio threads wait on it
    // Guarded by mutex_: bumped on every change the read thread or the stages wait for.
    std::uint64_t reader_changes_ = 0;
    std::uint64_t stage_changes_ = 0;
    int seek_serial_ = 0;                 // guarded by mutex_
    int job_serial_ = 0;                  // guarded by mutex_: the seek that started job_
    Job job_;                             // guarded by mutex_
    std::optional<double> job_reached_s_; // guarded by mutex_: see jobReached
    int video_drained_serial_ = -1;       // guarded by mutex_
    int last_picture_shown_serial_ = -1;  // guarded by mutex_
    int audio_epoch_ = 0;                 // guarded by mutex_
    bool video_present_ = false;          // guarded by mutex_
    bool seek_under_way_ = false;         // guarded by mutex_: counted in DecodeAheadTurns
};
