// The threads and stages behind one open file. The read thread runs the Demuxer (open, read,
// seek, time the end); once the file is open it starts the video thread, which runs the
// VideoDecoder (decode, drop late frames, convert a burst of pictures ahead), and, while sound is
// wanted, the audio thread, which runs the AudioDecoder (decode and resample into an AudioRing):
// the read thread starts it with a decoder of its own when sound is wanted and ends and frees
// both once it is not, so that a player not heard holds no sound stage.
// The PicturePresenter shows the pictures from the FramePresenter thread that all players share.
// The stages share PlaybackControls (seek serial and target, abort, wake-ups). Created by
// MediaPlayer on open, destroyed on close: abort, wake every waiter, join the read thread (which
// starts the others) and then the decoding threads, free.
//
// Lock order (a lock may be taken while holding those before it, never the other way round):
//   1. WakeGiver's lock (held while it gives a closed wake batch's wake-ups, which take the
//      PlaybackControls, FrameQueue and FramePresenter wake locks); the thread that closes a
//      batch holds no other lock
//   2. FramePresenter's clients lock (held for a whole pass over the players)
//   3. PicturePresenter's sink lock (held while a picture is handed to the sink)
//   4. the sink's own locks: VideoSink's listener lock (held while the listener wakes the
//      presenter), a sink's picture lock and a widget's repaint coalescer lock (one after the
//      other, never together)
//   5. Qt's own locks inside the audio sink, which may be held while the device reads the
//      ring (the ring asks the device what it has played outside its own lock)
//   6. AudioRing (held while it reads the Timeline)
//   7. leaves, never held together: PlaybackControls, FrameQueue, PacketQueue, Timeline,
//      PictureStore,
//      FramePresenter's wake lock and the lock that makes the shared presenter, the presenter's
//      replacement slot, the video decoder's request slot, DecodeAheadTurns, FailureLog,
//      MediaPlayer's report queue, the audio outputs' note of whether a device is there, the
//      presenter's note of the picture on show.
// A player's thread waits for the sound thread (SoundThread::call) while holding none of these.
//
// Thread-safe: the public functions may be called from any one controlling thread; the events
// are called on engine threads.
#pragma once

#include "AudioRing.h"
#include "FailureLog.h"
#include "FramePresenter.h"
#include "FrameQueue.h"
#include "MasterClock.h"
#include "MediaInfo.h"
#include "MediaInput.h"
#include "PacketQueue.h"
#include "PictureIndex.h"
#include "PicturePresenter.h"
#include "PictureStore.h"
#include "PlaybackControls.h"
#include "PlaybackCounters.h"
#include "PlaybackStatistics.h"
#include "Timeline.h"

#include <QAudioFormat>
#include <QImage>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

class AudioDecoder;
class DecodeLoad;
class Demuxer;
class PictureScan;
class VideoDecoder;
class VideoSink;

class PlaybackEngine final : private FramePresenter::Client {
public:
    struct Events {
        std::function<void(const MediaInfo&)> opened;
        std::function<void(const std::string& reason)> failed;
        // The media played to its end after the seek with this serial (the engine also seeks on
        // its own, to decode a held picture again for a new size).
        std::function<void(int serial)> ended;
        // The picture of the seek with this serial (the first one: the file's start) is on
        // show, or none will come; on the presenter thread.
        std::function<void(int serial)> position_shown;
        // Enough pictures of the seek with this serial are decoded to run on from its picture
        // without running short (PictureBudget::kPicturesNeededSoon), or no more will come; on
        // the video thread.
        std::function<void(int serial)> stocked;
    };

    // Starts the read thread, which opens path and shows its first picture in sink (none: no
    // picture is made until setVideoSink gives one). The sink is given here rather than after:
    // the pictures the video thread queued before it came would have been made for none.
    // clock: where the engine reads the time (the steady clock unless a test steps one by hand).
    // load: what the players of the engine's grid share about the cost of decoding (none: the
    // engine always decodes every picture exactly).
    PlaybackEngine(std::string path, std::shared_ptr<Timeline> timeline, QAudioFormat audio_format,
                   bool audio_enabled, Events events, VideoSink* sink,
                   std::shared_ptr<const MasterClock::Source> clock = MasterClock::steady(),
                   std::shared_ptr<DecodeLoad> load = nullptr);
    ~PlaybackEngine();
    PlaybackEngine(const PlaybackEngine&) = delete;
    PlaybackEngine& operator=(const PlaybackEngine&) = delete;

    // Shows the exact frame at position_s (also while the timeline holds); returns the serial.
    // Like timelineChanged, it wakes the engine's threads at once, or when the WakeBatch open on
    // the calling thread closes.
    int seek(double position_s);
    // The same for a step through frames: shows the picture at once when the store has it, and
    // keeps the pictures around the position decoded, so the next steps either way are quick.
    // A seek drops them.
    int step(double position_s);
    // Once the file is open: the picture of the seek with this serial at the frame's own size,
    // for a snapshot, handed to `taken` on the video thread once decoded (see
    // VideoDecoder::takePicture); a null picture at once when the file has no pictures.
    void takePicture(int serial, std::function<void(QImage picture, double position_s)> taken);
    // Whether the picture on show is the latest seek's, decoded exactly, and its frame spans
    // position_s (from its time for one frame's duration): the timeline can be put there with
    // nothing decoded.
    bool showsPosition(double position_s) const;
    // Memory the stored pictures hold.
    std::size_t storedBytes() const { return store_.bytes(); }
    // The start times of the file's pictures, as far as the scan of its packets that starts once
    // the file is open has got; none at all where the packets carry no presentation stamps (AVI).
    const PictureIndex& pictures() const { return pictures_; }
    // The timeline was started, held or moved: waiting threads recompute their deadlines.
    void timelineChanged();
    // The timeline's rate changed: besides, the video thread follows it at once, wherever it
    // waits (the presenter shows nothing until it has).
    void rateChanged();
    // Sound wanted or not; without it no audio is read into the decoder at all.
    void setAudioEnabled(bool enabled);
    // The ring the audio thread fills; the caller plays it on a device or leaves it to the engine.
    std::shared_ptr<AudioRing> audioRing() const { return audio_ring_; }
    // True when the engine drains the ring on the clock itself (no device plays it).
    void setAudioDevicePresent(bool present);
    void setVideoSink(VideoSink* sink);
    // Where the file's time 0 lies on its grid's time (see PlaybackControls::setGridStart).
    void setGridStart(double start_s) { controls_.setGridStart(start_s); }
    PlaybackStatistics statistics() const;

private:
    // Starts a seek, unless only_from_serial is given and a newer seek came first.
    std::optional<int> startSeek(double position_s, std::optional<int> only_from_serial);
    // Wakes the read thread and the stages to look at a change (see WakeBatch).
    void wakeStages();
    // Queues a stored picture as the picture of the step with this serial.
    void showStored(const PictureStore::Found& found, int serial);
    // FramePresenter::Client, on the presenter thread.
    std::optional<MasterClock::TimePoint> presentDue(MasterClock::TimePoint now) override;
    void publishChosen() override;
    // The read thread: opens the file, starts the video thread and reads.
    void readThread();
    // Read thread: the sound stage on this decoder, started and ended as sound is wanted.
    void startSound(MediaInput::Stream sound, double start_s);
    void endSound();

    const std::string path_;
    const std::shared_ptr<Timeline> timeline_;
    const std::shared_ptr<const MasterClock::Source> clock_;
    const std::shared_ptr<DecodeLoad> load_;
    const QAudioFormat audio_format_;
    const Events events_;
    const std::shared_ptr<AudioRing> audio_ring_;

    PlaybackCounters counters_;
    FailureLog failures_;
    PlaybackControls controls_;
    PacketQueue video_packets_;
    PacketQueue audio_packets_;
    FrameQueue frames_;
    PictureStore store_;
    // One frame's time, known once the read thread has opened the file.
    std::atomic<double> frame_duration_s_{0.04};
    const std::shared_ptr<FramePresenter> presenter_;
    PicturePresenter picture_presenter_;
    // Made on the read thread before the thread that runs each is started; the video decoder is
    // reached from the presenter thread only once it has queued a picture. The audio decoder
    // and its thread are made and freed again on the read thread only.
    std::unique_ptr<Demuxer> demuxer_;
    std::unique_ptr<VideoDecoder> video_decoder_;
    std::unique_ptr<AudioDecoder> audio_decoder_;
    PictureIndex pictures_;
    // Made on the read thread once the file is open; its own thread stops when it goes.
    std::unique_ptr<PictureScan> scan_;

    // Started in the constructor / by the read thread; all joined by the destructor, the read
    // thread first, so nothing starts a thread while they are being joined.
    std::thread read_thread_;
    std::thread video_thread_; // written by the read thread before it can be joined
    std::thread audio_thread_; // likewise; joined by the read thread too, as sound ends
};
