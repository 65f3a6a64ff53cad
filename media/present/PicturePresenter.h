// The presenting side of one player: takes its queued pictures as they fall due on its timeline
// and hands them to its sink, skipping pictures that came too late to be seen and those its grid's
// lowered rate of pictures does not show (see DecodeLoad); keeps the picture on show at the sink's
// size (asking the video thread to convert it again, or to decode it again, when the sink changes
// while the timeline holds); and tells the read thread when the last picture of a seek has been
// shown. Thread-safe: presentDue and publishChosen run on the shared presenter thread, the video
// thread asks for the sink's size and replaces the picture on show, the controlling thread sets the
// sink.
#pragma once

#include "FrameQueue.h"
#include "MasterClock.h"
#include "PlaybackControls.h"
#include "PlaybackCounters.h"
#include "Timeline.h"
#include "TimingRules.h"

#include <QSize>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

class DecodeLoad;
class VideoSink;

class PicturePresenter {
public:
    // What the presenter asks of the rest of the engine when the picture held on screen was made
    // for another sink or size.
    struct Requests {
        // The video thread converts the seek's picture of this serial again (it keeps its frame).
        std::function<void(int serial, double position_s)> convert_again;
        // The picture is decoded again by a seek there, unless a newer seek than serial came.
        std::function<void(double position_s, int serial)> decode_again;
        // The presenter thread is to make a pass soon.
        std::function<void()> wake;
        // The picture of the seek with this serial is on show, or none will come (its input
        // ended without one); once per seek.
        std::function<void(int serial)> position_shown;
    };

    PicturePresenter(FrameQueue& frames, PlaybackControls& controls, const Timeline& timeline,
                     const MasterClock::Source& clock, PlaybackCounters& counters,
                     const DecodeLoad* load, Requests requests);
    ~PicturePresenter();
    PicturePresenter(const PicturePresenter&) = delete;
    PicturePresenter& operator=(const PicturePresenter&) = delete;

    // Presenter thread: chooses the picture to show of those due by `now`; when the next one
    // falls due (none: nothing to do until woken).
    std::optional<MasterClock::TimePoint> presentDue(MasterClock::TimePoint now);
    // Presenter thread: hands the chosen picture to the sink; the players of one pass do this
    // together once each has chosen.
    void publishChosen();

    // Controlling thread; a new sink gets the picture on show.
    void setVideoSink(VideoSink* sink);
    // Video thread: the size to convert for (none without a sink) and, in version, which sink
    // and size that was.
    std::optional<QSize> displaySize(std::uint64_t& version) const;
    // Video thread: a picture converted again for the picture on show (serial, position_s).
    void replaceShown(VideoPicturePtr picture, int serial, double position_s,
                      std::uint64_t version);
    // When a picture last reached the sink.
    MasterClock::TimePoint lastShown() const;
    // Any thread: the media time of the picture the sink was last handed, and the seek it
    // belongs to; none since the sink was set (or without one).
    struct OnShow {
        double position_s = 0.0;
        int serial = -1;
        bool reduced = false; // decoded more cheaply than exactly
    };
    std::optional<OnShow> onShow() const;
    // Video thread: the pictures queued from now on, and those left queued, are the ones shown at
    // this speed. While the timeline's speed is another, none is shown: one queued for the speed
    // before could be one this speed does not show, and players of a grid would differ.
    void rateFollowed(double rate);
    // Read thread, once the file is open: one frame's time.
    void setFrameDuration(double frame_duration_s) { frame_duration_s_.store(frame_duration_s); }

private:
    timing::HeadDue dueOf(const FrameQueue::Head& head, MasterClock::TimePoint now,
                          MasterClock::TimePoint soon) const;
    // Whether the grid's rate of pictures, lowered for its load, passes over the head: a player
    // that had queued it before the rate fell would show an instant the other cells skip.
    bool passedOverForLoad(const FrameQueue::Head& head) const;
    // The picture publishChosen hands to the sink; a later one chosen in the same pass wins.
    void choose(VideoPicturePtr picture, int serial, bool reduced);
    // Hands the picture to the sink unless a newer seek is pending.
    void publish(VideoPicturePtr picture, int serial, bool reduced);
    void takeReplacement(int serial);

    FrameQueue& frames_;
    PlaybackControls& controls_;
    const Timeline& timeline_;
    const MasterClock::Source& clock_;
    PlaybackCounters& counters_;
    const DecodeLoad* const load_;
    const Requests requests_;

    // Presenter thread only: the picture last shown, the seek it belongs to, whether it was
    // that seek's own picture, and the sink version it was converted for.
    std::optional<double> shown_s_;
    int shown_serial_ = -1;
    bool shown_seek_picture_ = false;
    bool shown_reduced_ = false;
    std::uint64_t shown_sink_version_ = 0;
    int position_shown_serial_ = -1; // the last seek reported through position_shown
    // Chosen by presentDue, published by publishChosen: the picture and its seek, the seek
    // whose picture is then on show (or will never come), and the seek whose last picture is.
    VideoPicturePtr chosen_;
    int chosen_serial_ = -1;
    bool chosen_reduced_ = false;
    std::optional<int> chosen_shows_seek_;
    std::optional<int> chosen_ends_seek_;

    // Counts changes of the sink and of its size; a held picture made for an older version is
    // converted again.
    std::atomic<std::uint64_t> sink_version_{0};
    std::atomic<double> followed_rate_{1.0};
    std::atomic<double> frame_duration_s_{0.04};
    // Written when a picture reaches the sink, read by the video thread: the clock's ticks.
    std::atomic<MasterClock::Clock::rep> last_shown_time_{0};

    mutable std::mutex on_show_mutex_; // a leaf
    std::optional<OnShow> on_show_;    // guarded by on_show_mutex_

    mutable std::mutex sink_mutex_;
    VideoSink* sink_ = nullptr; // guarded by sink_mutex_; held while presenting

    struct Replacement {
        VideoPicturePtr picture;
        int serial = -1;
        double position_s = 0.0;
        std::uint64_t version = 0;
    };
    std::mutex replacement_mutex_;           // a leaf
    std::optional<Replacement> replacement_; // guarded by replacement_mutex_
};
