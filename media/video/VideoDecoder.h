// The video stage of one player, run on its video thread: decodes the packets the read thread
// queues, finds the frame a seek lands on, drops frames decoded too late to be worth converting
// (and, above normal speed, the frames not shown at that speed, and the packets up to the next
// key frame once it has fallen behind), converts the rest for the sink and queues them for the
// presenter a burst at a time. It keeps the
// frame of the latest seek's picture, so that picture can be converted again for a new cell size
// here rather than on the presenter thread all players share, or taken at its own size for a
// snapshot. Thread-safe as far as it is shared: run() on the video thread, convertAgain() and
// takePicture() from any thread.
#pragma once

#include "FailureLog.h"
#include "FfmpegPtr.h"
#include "FrameQueue.h"
#include "FrameStamps.h"
#include "LoadFollower.h"
#include "MasterClock.h"
#include "MediaInput.h"
#include "PacketQueue.h"
#include "PictureConverter.h"
#include "PicturePresenter.h"
#include "PictureStore.h"
#include "PlaybackControls.h"
#include "PlaybackCounters.h"
#include "Timeline.h"

#include <QImage>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

class VideoDecoder {
public:
    struct Timing {
        double start_s = 0.0;           // the file's start time
        double frame_duration_s = 0.04; // one frame at the stream's rate
    };
    struct Callbacks {
        std::function<void()> wake_presenter;
        // Enough pictures of the seek with this serial are queued to run on from its picture
        // without running short, or no more will come; on the video thread.
        std::function<void(int serial)> stocked;
        // A step's picture is stored: it is to be shown as that step's.
        std::function<void(const PictureStore::Served&)> step_served;
    };
    // Gets a picture taken for a snapshot and the media time of its frame; a null picture when
    // there is none to take.
    using PictureTaken = std::function<void(QImage picture, double position_s)>;
    VideoDecoder(MediaInput::Stream stream, Timing timing, PacketQueue& packets, FrameQueue& frames,
                 PlaybackControls& controls, const Timeline& timeline,
                 const MasterClock::Source& clock, PicturePresenter& presenter, PictureStore& store,
                 PlaybackCounters& counters, FailureLog& failures, DecodeLoad* load,
                 Callbacks callbacks);
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    // Video thread: decodes until the queues are aborted.
    void run();
    // Any thread: the picture of the seek with this serial at position_s is to be converted
    // again for the sink's current size and handed to the presenter to replace the one on show.
    void convertAgain(int serial, double position_s);
    // Any thread: once the picture of the seek with this serial is decoded, it is converted from
    // its frame at the frame's own size, never scaled for the sink, and handed to `taken` on the
    // video thread; a null picture when a newer seek comes first.
    void takePicture(int serial, PictureTaken taken);

private:
    void serveConvertAgain();
    void serveTakePicture();
    // The latest seek's picture at the frame's own size, owning its pixels; null when it cannot
    // be converted.
    QImage pictureOfSeek();
    // Takes a new speed on. Faster, the queued pictures not shown at it go. Slower, after faster,
    // the pictures as far as the queue may have reached are chosen as at the faster speed: every
    // player of a grid then changes over at the same picture, whatever it had queued.
    void followRate();
    // Whether the picture at position_s is shown at the speed and at the grid's rung of load.
    bool keptAtRate(double position_s, bool key) const;
    // The grid's rung changed: queued pictures it no longer shows go.
    void followLoad();
    void onFrame(ffmpeg::FramePtr& frame);
    // Whether the next decoding only adds to a stock that lasts a while: it takes a turn.
    bool decodingAhead() const;
    void onPacket(PacketQueue::Item& item);
    // Gives the picture of the key frame just sent, and any the decoder held back to reorder,
    // without waiting for the packets after it, which are not decoded.
    void drainKeyFrame();
    // Whether a decoded frame is a key frame's picture.
    static bool keyPicture(const AVFrame& frame);
    // What the decoder may leave out of the packet's frame: set as the codec's skip_frame before
    // the packet is sent (FFmpeg's frame threads take it over with each packet). The one place that
    // chooses which frames are not decoded: decoding exactly (a seek or a step, towards its
    // target), those that cannot be a picture the job wants; otherwise those the grid's load
    // leaves out.
    AVDiscard discardOf(const AVPacket& packet, bool exact) const;
    void onDrained();
    // A stepping job's frame: it ends the one decoded before it and is stored when in range.
    void storeFrame(const AVFrame& frame, double position_s);
    void serve(std::optional<PictureStore::Served> served);
    // A stepping job that has stored all it is to, or half the store's worth ahead of the
    // stepping position, waits for the next step.
    bool storedFarEnough() const;
    void reportStocked();
    // Queues the seek's picture and keeps its frame (taken from `frame`, which is left empty).
    void showSeekPicture(ffmpeg::FramePtr& frame, double position_s);
    // Where the packet queued next starts, when it proves the frames decoded so far are all
    // that come before it.
    std::optional<double> nextPacketStart() const;
    // Converts the frame for the sink and queues it, unless it is too late to be seen.
    void enqueue(const AVFrame& frame, double position_s, bool seek_picture);
    VideoPicturePtr convertForSink(const AVFrame& frame, double position_s,
                                   std::uint64_t& sink_version);

    const MediaInput::Stream stream_;
    const Timing timing_;
    PacketQueue& packets_;
    FrameQueue& frames_;
    PlaybackControls& controls_;
    const Timeline& timeline_;
    const MasterClock::Source& clock_;
    PicturePresenter& presenter_;
    PictureStore& store_;
    PlaybackCounters& counters_;
    FailureLog& failures_;
    const Callbacks callbacks_;
    // The decoder, told to leave out the frames nothing references, leaves out only those.
    const bool skips_exactly_;

    // Video thread only.
    FrameStamps stamps_;
    LoadFollower load_;
    PictureConverter converter_;
    // The stored pictures' own buffers: many more than the queue's, released once playing.
    PictureConverter store_converter_;
    int serial_ = -1;           // the job the decoder works for
    PlaybackControls::Job job_; // that job
    // And its target: where a seek's picture lies, or where a stepping job starts storing.
    double target_s_ = 0.0;
    // The latest stamp at or before the target of the packets sent in the job.
    std::optional<double> sent_towards_target_s_;
    std::optional<double> last_decoded_s_; // the job's latest frame
    bool job_stored_ = false;              // a stepping job is past its end
    bool seeking_ = false;                 // its picture is still to come
    bool need_key_frame_ = true;
    bool show_key_frame_ = false; // skipped to it having fallen behind: shown, on a slot or not
    double rate_ = 1.0;           // the speed pictures are chosen for
    // Up to until_s, pictures are chosen as at `rate` at least (see followRate).
    struct Thinned {
        double rate = 1.0;
        double until_s = 0.0;
    };
    std::vector<Thinned> thinned_;
    std::size_t pictures_of_seek_ = 0; // queued since the seek, its own included
    bool stock_reported_ = false;      // for that seek
    ffmpeg::FramePtr candidate_;       // the best frame for the seek so far
    std::optional<double> candidate_s_;
    ffmpeg::FramePtr seek_frame_; // the latest seek's picture's frame
    double seek_frame_s_ = 0.0;
    int seek_frame_serial_ = -1;

    struct Request {
        int serial = -1;
        double position_s = 0.0;
    };
    std::mutex request_mutex_;       // a leaf
    std::optional<Request> request_; // guarded by request_mutex_
    struct PictureRequest {
        int serial = -1;
        PictureTaken taken;
    };
    std::vector<PictureRequest> picture_requests_; // guarded by request_mutex_
};
