// One media player: opens a file by path and plays it on the process-wide master clock, showing
// its pictures through a VideoSink and its sound (when not muted) on the audio device. Cheap to
// create: threads and FFmpeg state exist only while a file is open. Lives on the UI thread and is
// used only there (not thread-safe); the engine behind it runs on threads of its own.
#pragma once

#include "DecodeLoad.h"
#include "FrameCount.h"
#include "MasterClock.h"
#include "MediaInfo.h"
#include "PlayState.h"
#include "PlaybackStatistics.h"

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class AudioOutput;
class PlaybackEngine;
class Timeline;
class VideoSink;

class MediaPlayer : public QObject {
    Q_OBJECT
public:
    explicit MediaPlayer(QObject* parent = nullptr);
    ~MediaPlayer() override;

    // Whether setting URL starts playback at once (true by default); when false, opening loads
    // the file, shows its first picture and waits.
    bool autoStart() const { return auto_start_; }
    void setAutoStart(bool auto_start) { auto_start_ = auto_start; }

    // Opens the file at path (closing what was open); an empty path just closes. Returns at once:
    // the state is Transitioning until the file is open, then Stopped (or Playing), or Stopped
    // with errorString() set when it cannot be opened.
    QString URL() const { return url_; }
    void setURL(const QString& path);
    // The same for a file named by the bytes the file system knows it by, which need not be
    // valid text (a name with a byte that is no UTF-8): the file opened is exactly that one, and
    // URL() reads the name as text for people.
    void setFileName(const std::string& path);

    // Starts or resumes at the current position (from 0 when stopped or at the end).
    void play() { play(MasterClock::now()); }
    // The same, with the position advancing from the master-clock instant `at` on, which may lie
    // a little behind or ahead: players given one instant start or resume as one.
    void play(MasterClock::TimePoint at);
    // Holds at the current position.
    void pause() { pause(MasterClock::now()); }
    // Holds at the position reached at the master-clock instant `at`.
    void pause(MasterClock::TimePoint at);
    // Ends playback; the position reads 0 afterwards.
    void stop();

    // Seconds from the start of the file: 0 before playback has started and after stop;
    // advances while playing.
    double currentPosition() const;
    // Moves there, also while paused or stopped (then pausing there), and shows the exact frame
    // at that time.
    void setCurrentPosition(double position_s);
    // The same for stepping through frames while paused: a step shows its picture at once when
    // it is one of those kept around the last steps. Playing on from a stepped position starts
    // with a seek there, as the pictures ahead are not decoded: players to be started together
    // are best sought there first (setCurrentPosition), so each is ready to run.
    void stepTo(double position_s);
    // Paused (not after a step), with the picture of the last seek or play on show: when that
    // picture's frame spans position_s, puts the position there with nothing decoded again, the
    // pictures decoded after it kept for playing on, and returns true; otherwise false, nothing
    // changed. Players paused together are so put on one instant without seeking.
    bool keepPictureAt(double position_s);
    // Gets a picture taken for a snapshot and the media time of its frame; a null picture when
    // there is none.
    using PictureTaken = std::function<void(QImage picture, double position_s)>;
    // Takes the picture at the current position at the file's own size, converted from its
    // decoded frame (never read from the screen, so nothing drawn over it), and hands it to
    // `taken` later on the UI thread. Paused after a seek, that is the picture on show; otherwise
    // the player pauses and seeks to where it stands first. A null picture when there is none
    // (no file open, no pictures, closed first, or sought elsewhere before it was decoded).
    void takePicture(PictureTaken taken);
    // Memory the pictures kept for stepping hold.
    std::size_t stepPicturesBytes() const;
    // By the pictures' own presentation stamps, a frame rate that varies included: where a step
    // of `frames` pictures from position_s lands and that picture's number. The stamps are known
    // from the file's start up to where a scan of its packets, started at open, has got; not at
    // all where its packets carry none (AVI): there steps go by the frame rate.
    stepping::StampedStep stepByStamps(double position_s, int frames) const;
    // Where picture `number` (counted from 0 at the first picture shown) starts by its stamp;
    // none where that is not known (yet), or there is no such picture.
    std::optional<double> frameStart(long number) const;

    bool mute() const { return mute_; }
    // A muted player does not decode its sound at all.
    void setMute(bool mute);
    // How loud its sound is heard, 0 (silent) to 1 (as recorded); kept for the files opened later.
    double volume() const { return volume_; }
    void setVolume(double volume);

    // Media seconds played per clock second (1 by default); kept for the files opened later.
    double speed() const { return speed_; }
    // From the master-clock instant `at` on, plays `rate` times as fast, from the position
    // reached then: players given one instant stay in step. Also while paused or opening. The
    // sound keeps its pitch where it plays at that speed (soundPlaysAt) and is not decoded at all
    // at other speeds.
    void setSpeed(double rate, MasterClock::TimePoint at);
    // Whether sound is heard at `rate` times normal speed.
    static bool soundPlaysAt(double rate);
    // The load the players of this player's grid share (none: it decodes every picture exactly);
    // for the files opened from now on.
    void setDecodeLoad(std::shared_ptr<DecodeLoad> load) { load_ = std::move(load); }
    // Where the media's time 0 lies on the grid's time: the pictures left out at a speed or for
    // the grid's load are the same instants of the grid in every cell. Kept for the files opened
    // later.
    void setGridStart(double start_s);

    PlayState playState() const { return state_; }

    // Whether the picture at the position last set (by opening or by a seek) is on show, or none
    // will come (no file, no pictures, or input ended first). Players started together once each
    // is true move on from the same picture at once.
    bool isPositionShown() const;
    // Whether, besides, enough pictures after it are decoded to run on from it without running
    // short at once, or none will come: players started together once each is true all move on
    // in step from the first frames, also with a busy processor.
    bool isReadyToRun() const;

    // Closes the media: threads joined, file released. The state becomes Undefined.
    void close();

    // Where the pictures go; may be null. The sink must outlive the player or be replaced first.
    void setVideoSink(VideoSink* sink);

    // Known once the state has left Transitioning.
    double duration() const { return info_.duration_s; }
    QSize videoSize() const { return info_.video_size; }
    bool hasAudio() const { return info_.has_audio; }
    // Why the last open failed; empty when it did not.
    QString errorString() const { return error_; }
    PlaybackStatistics statistics() const;

signals:
    // Every change of playState(), delivered on the UI thread.
    void playStateChanged(PlayState state);
    // isPositionShown() has turned true, delivered on the UI thread.
    void positionShown();
    // isReadyToRun() may have turned true, delivered on the UI thread.
    void readyToRun();

private:
    // What an engine thread reports, queued for the UI thread.
    struct Report {
        enum class Kind { Opened, Failed, Ended, PositionShown, Stocked };
        Kind kind = Kind::Opened;
        int generation = 0;
        MediaInfo info;
        QString reason;
        int serial = 0;
    };
    // A picture the engine took, for the request `number` of the engine `generation`.
    struct TakenPicture {
        int generation = 0;
        int number = 0;
        QImage picture;
        double position_s = 0.0;
    };
    // Any thread: queues the report or the picture and wakes the UI thread once for all queued.
    void post(Report report);
    void post(TakenPicture taken);
    // UI thread: handles the queued reports and pictures of the engine that is still open.
    Q_INVOKABLE void deliverReports();

    void open(const QString& url, const std::string& path);
    void setState(PlayState state);
    void onOpened(const MediaInfo& info);
    void onFailed(const QString& reason);
    void onEnded(int serial);
    void onPositionShown(int serial);
    void onStocked(int serial);
    void onPictureTaken(const TakenPicture& taken);
    // Hands `taken` a null picture later on the UI thread.
    void noPicture(PictureTaken taken);
    void startPlaying(MasterClock::TimePoint at);
    enum class SeekKind { Seek, Step };
    void seekEngine(double position_s, SeekKind kind = SeekKind::Seek);
    void moveTo(double position_s, SeekKind kind);
    void updateAudioOutput();
    // Not muted, and at a speed at which sound plays.
    bool soundWanted() const;

    PlayState state_ = PlayState::Undefined;
    bool auto_start_ = true;
    bool mute_ = false;
    double volume_ = 1.0;
    double speed_ = 1.0;
    QString url_;
    std::string path_; // the name url_ stands for, as the engine opens it
    QString error_;
    VideoSink* sink_ = nullptr;
    std::shared_ptr<DecodeLoad> load_;
    double grid_start_s_ = 0.0;

    // Per open file.
    std::shared_ptr<Timeline> timeline_;
    std::unique_ptr<PlaybackEngine> engine_;
    std::unique_ptr<AudioOutput> audio_output_;
    int generation_ = 0;  // tells events of a closed engine from the current one's
    bool opened_ = false; // the engine has reported the file open
    MediaInfo info_;
    bool play_requested_ = false;              // play() came while opening
    std::optional<double> pending_position_s_; // a position written while opening
    bool rewind_on_play_ = false;              // stopped: the next play starts from 0
    bool stepped_ = false;                     // the last move was a step: play seeks first
    bool held_at_seek_ = false;                // paused on a seek's picture, its frame kept
    int seek_serial_ = 0;                      // the engine's serial of the last seek
    int shown_serial_ = -1;                    // the latest seek whose picture the engine has shown
    int stocked_serial_ = -1;                  // and whose first pictures it has decoded
    int ended_serial_ = -1; // the latest seek whose end the engine reported while not playing
    int picture_requests_made_ = 0;
    std::map<int, PictureTaken> picture_requests_; // by number, until the engine answers

    std::mutex reports_mutex_;
    std::vector<Report> reports_; // guarded by reports_mutex_; filled on engine threads
    std::vector<TakenPicture> taken_pictures_; // likewise
};
