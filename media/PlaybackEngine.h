// The threads and FFmpeg state behind one open file: a read thread that opens, demuxes and seeks,
// a video thread that decodes and converts a few pictures ahead, the shared FramePresenter that
// shows them on the player's timeline, and, while sound is wanted, an audio thread that decodes
// and resamples into an AudioRing. Created by MediaPlayer on open, destroyed on close (abort,
// wake every waiter, join, free).
// Thread-safe: the public functions may be called from any one controlling thread; the events
// are called on engine threads.
#pragma once

#include "AudioRing.h"
#include "FfmpegPtr.h"
#include "FramePresenter.h"
#include "FrameQueue.h"
#include "MediaInfo.h"
#include "PacketQueue.h"
#include "PictureConverter.h"
#include "PlaybackStatistics.h"
#include "Timeline.h"

#include <QAudioFormat>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

class VideoSink;

class PlaybackEngine : private FramePresenter::Client {
public:
    struct Events {
        std::function<void(const MediaInfo&)> opened;
        std::function<void(const std::string& reason)> failed;
        // The media played to its end after the seek with this serial (the engine also seeks on
        // its own, to decode a held picture again for a new size).
        std::function<void(int serial)> ended;
    };

    // Starts the read thread, which opens path and shows its first picture.
    PlaybackEngine(std::string path, std::shared_ptr<Timeline> timeline, QAudioFormat audio_format,
                   bool audio_enabled, Events events);
    ~PlaybackEngine();
    PlaybackEngine(const PlaybackEngine&) = delete;
    PlaybackEngine& operator=(const PlaybackEngine&) = delete;

    // Shows the exact frame at position_s (also while the timeline holds); returns the serial.
    int seek(double position_s);
    // The timeline was started, held or moved: waiting threads recompute their deadlines.
    void timelineChanged();
    // Sound wanted or not; without it no audio is read into the decoder at all.
    void setAudioEnabled(bool enabled);
    // The ring the audio thread fills; the caller plays it on a device or leaves it to the engine.
    std::shared_ptr<AudioRing> audioRing() const { return audio_ring_; }
    // True when the engine drains the ring on the clock itself (no device plays it).
    void setAudioDevicePresent(bool present);
    void setVideoSink(VideoSink* sink);
    PlaybackStatistics statistics() const;

private:
    // Starts a seek, unless only_from_serial is given and a newer seek came first.
    std::optional<int> startSeek(double position_s, std::optional<int> only_from_serial);
    struct Stream {
        int index = -1;
        AVRational time_base{1, 1000};
        ffmpeg::CodecPtr codec;
    };

    static int interruptCallback(void* engine);
    bool aborted() const { return aborted_.load(std::memory_order_acquire); }
    void notifyAll();
    void notifyReader();
    // A stage took a packet; left are still queued.
    void packetTaken(int left);
    // A stage thread's sleep until deadline (none: for ever) or until anything changes after
    // `seen` (a value of stageChanges()).
    void waitStage(std::uint64_t seen, std::optional<MasterClock::TimePoint> deadline);
    std::uint64_t stageChanges() const;
    double toSeconds(std::int64_t ts, AVRational time_base) const;

    // Read thread.
    void readLoop();
    std::string openInput();
    void performSeek(double target_s, int serial, double& end_s);
    bool queuesFull() const;
    void routePacket(ffmpeg::PacketPtr packet, int serial, double& end_s);
    void startAudioThread();

    // Video thread.
    void videoLoop();
    // Converts the frame for the sink and queues it for the presenter. A seek's frame (immediate)
    // is taken over and replaced by a fresh one; any other stays with the caller to unref.
    void enqueue(ffmpeg::FramePtr& frame, double position_s, int serial, bool immediate);
    // Converts for the sink's current size; sink_version tells which sink and size that was.
    VideoPicturePtr convertForSink(const AVFrame& frame, double position_s,
                                   std::uint64_t& sink_version);

    // Presenter thread.
    std::optional<MasterClock::TimePoint> presentDue(MasterClock::TimePoint now) override;
    // Whether the queue's first entry is to be shown now; its due time when it is for later.
    bool headDue(const FrameQueue::Head& head, MasterClock::TimePoint now,
                 MasterClock::TimePoint soon, std::optional<MasterClock::TimePoint>& due) const;
    // Hands the picture to the sink unless a newer seek is pending.
    void publish(VideoPicturePtr picture, int serial);
    // Presenter thread only: the picture last shown, the seek it belongs to, the sink version it
    // was converted for, and its decoded frame when that was kept.
    std::optional<double> shown_s_;
    int shown_serial_ = -1;
    std::uint64_t shown_sink_version_ = 0;
    ffmpeg::FramePtr shown_frame_;
    // Counts changes of the sink and of its size; a held picture made for an older version is
    // converted again.
    std::atomic<std::uint64_t> sink_version_{0};
    // Written by the presenter, read by the video thread: when a picture last reached the sink,
    // as a count of the master clock's ticks.
    std::atomic<MasterClock::Clock::rep> last_shown_time_{0};

    // Audio thread.
    void audioLoop();
    void deliverAudio(const AVFrame& frame, double position_s, double target_s, int serial);
    bool waitForAudioRoom(int serial);
    ffmpeg::ResamplerPtr resampler_;           // audio thread only
    AVChannelLayout resampler_input_layout_{}; // audio thread only: what resampler_ expects
    int resampler_input_format_ = -1;          // audio thread only
    int resampler_input_rate_ = 0;             // audio thread only

    // Whether a stage decoding for serial should stop (aborted or a newer seek is pending).
    bool stale(int serial) const;
    int currentSerial() const;
    double seekTarget(int serial) const;

    const std::string path_;
    const std::shared_ptr<Timeline> timeline_;
    const QAudioFormat audio_format_;
    const Events events_;
    const std::shared_ptr<AudioRing> audio_ring_;

    std::atomic<bool> aborted_{false};
    std::atomic<bool> audio_enabled_{true};
    std::atomic<bool> audio_device_present_{false};

    mutable std::mutex control_mutex_;
    std::condition_variable reader_changed_; // the read thread waits on it
    std::condition_variable stage_changed_;  // the video and audio threads wait on it
    // Guarded by control_mutex_: bumped on every change the read thread or the stages wait for.
    std::uint64_t reader_changes_ = 0;
    std::uint64_t stage_changes_ = 0;
    int seek_serial_ = 0;           // guarded by control_mutex_
    double seek_target_s_ = 0.0;    // guarded by control_mutex_
    int video_drained_serial_ = -1; // guarded by control_mutex_
    int audio_epoch_ = 0; // guarded by control_mutex_; bumped when sound is switched back on

    mutable std::mutex sink_mutex_;
    VideoSink* sink_ = nullptr; // guarded by sink_mutex_; held while presenting

    // Owned by the read thread until the stage threads start; then each stage's codec belongs to
    // its thread and the format context to the read thread.
    ffmpeg::InputPtr input_;
    Stream video_;
    Stream audio_;
    double start_offset_s_ = 0.0;    // written before the stage threads start, then read-only
    double frame_duration_s_ = 0.04; // likewise

    PacketQueue video_queue_;
    PacketQueue audio_queue_;

    std::atomic<std::int64_t> video_frames_decoded_{0};
    std::atomic<std::int64_t> pictures_presented_{0};
    std::atomic<std::int64_t> video_frames_dropped_{0};
    std::atomic<std::int64_t> audio_frames_decoded_{0};
    std::atomic<std::int64_t> seeks_{0};
    std::atomic<double> audio_position_s_{-1.0};

    FrameQueue frames_;
    const std::shared_ptr<FramePresenter> presenter_;
    std::mutex converter_mutex_;
    PictureConverter converter_; // guarded by converter_mutex_: the video thread converts, the
                                 // presenter converts the shown frame again for a new size

    // Started in the constructor / by the read thread; all joined by the destructor, the read
    // thread first, so nothing starts a thread while they are being joined.
    std::thread read_thread_;
    std::thread video_thread_; // written by the read thread before it can be joined
    std::thread audio_thread_; // likewise
};
