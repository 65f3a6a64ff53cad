/*
 * Runs one file at a time through an engine, a timeline and an audio output. open() builds the
 * timeline and engine; playing, pausing and seeking change the timeline first and then tell the
 * engine. The engine's callbacks only queue reports, which deliverReports() handles on this
 * object's thread, dropping those of an earlier generation. Within one file, seek serials tell
 * whether a report of an end, a shown picture or a filled stock still concerns the last seek.
 * Commands given while the file is opening are remembered and carried out by onOpened().
 */
#include "MediaPlayer.h"

#include "AudioOutput.h"
#include "LogSafeText.h"
#include "Logger.h"
#include "PlaybackEngine.h"
#include "Timeline.h"
#include "TimingRules.h"

#include <QFile>
#include <QMetaObject>
#include <algorithm>

MediaPlayer::MediaPlayer(QObject* parent) : QObject(parent) {}

MediaPlayer::~MediaPlayer() {
    // The output goes before the engine because its callback calls into engine_.
    audio_output_.reset();
    engine_.reset();
}

void MediaPlayer::setState(PlayState state) {
    if (state_ == state)
        return;
    // Stored before the signal, so a slot that asks for the state sees the new one.
    state_ = state;
    emit playStateChanged(state);
}

void MediaPlayer::setURL(const QString& path) {
    open(path, QFile::encodeName(path).toStdString());
}

void MediaPlayer::setFileName(const std::string& path) {
    // The engine gets the bytes as given and only the displayed name is decoded, so a file name
    // that does not survive the conversion to QString and back still opens.
    open(QFile::decodeName(QByteArray::fromStdString(path)), path);
}

void MediaPlayer::open(const QString& url, const std::string& path) {
    // An empty path therefore just closes the current file and leaves the player Undefined.
    close();
    url_ = url;
    path_ = path;
    error_.clear();
    if (path.empty())
        return;
    const int generation = ++generation_;
    PlaybackEngine::Events events;
    // Engine threads report through the queue; the generation tells reports of an engine closed
    // in the meantime from the current one's.
    events.opened = [this, generation](const MediaInfo& info) {
        post(Report{Report::Kind::Opened, generation, info, {}, 0});
    };
    events.failed = [this, generation](const std::string& reason) {
        post(Report{Report::Kind::Failed, generation, {}, QString::fromStdString(reason), 0});
    };
    events.ended = [this, generation](int serial) {
        post(Report{Report::Kind::Ended, generation, {}, {}, serial});
    };
    events.position_shown = [this, generation](int serial) {
        post(Report{Report::Kind::PositionShown, generation, {}, {}, serial});
    };
    events.stocked = [this, generation](int serial) {
        post(Report{Report::Kind::Stocked, generation, {}, {}, serial});
    };
    timeline_ = std::make_shared<Timeline>();
    // The speed belongs to the player and outlives a file, so each new timeline has to be given
    // it.
    timeline_->setRate(speed_, MasterClock::now());
    engine_ =
        std::make_unique<PlaybackEngine>(path, timeline_, AudioOutput::format(), soundWanted(),
                                         std::move(events), sink_, MasterClock::steady(), load_);
    engine_->setGridStart(grid_start_s_);
    // Unlike play() during opening, this leaves the clock still until onOpened() starts it.
    play_requested_ = auto_start_;
    setState(PlayState::Transitioning);
}

void MediaPlayer::post(Report report) {
    bool wake = false;
    {
        std::lock_guard lock(reports_mutex_);
        // Only the post that finds both queues empty schedules a delivery; later ones ride along
        // with it, as deliverReports() takes both queues at once.
        wake = reports_.empty() && taken_pictures_.empty();
        reports_.push_back(std::move(report));
    }
    if (wake)
        QMetaObject::invokeMethod(this, "deliverReports", Qt::QueuedConnection);
}

void MediaPlayer::post(TakenPicture taken) {
    bool wake = false;
    {
        std::lock_guard lock(reports_mutex_);
        wake = reports_.empty() && taken_pictures_.empty();
        taken_pictures_.push_back(std::move(taken));
    }
    if (wake)
        QMetaObject::invokeMethod(this, "deliverReports", Qt::QueuedConnection);
}

void MediaPlayer::deliverReports() {
    std::vector<Report> reports;
    std::vector<TakenPicture> pictures;
    {
        std::lock_guard lock(reports_mutex_);
        // Swapping under the lock lets the handlers run without it, so they can post again, as
        // startPlaying() does.
        reports.swap(reports_);
        pictures.swap(taken_pictures_);
    }
    for (const TakenPicture& taken : pictures)
        onPictureTaken(taken);
    for (const Report& report : reports) {
        // Compared anew for each report, because a slot called by an earlier one may have closed
        // or replaced the file.
        if (report.generation != generation_)
            continue;
        switch (report.kind) {
        case Report::Kind::Opened:
            onOpened(report.info);
            break;
        case Report::Kind::Failed:
            onFailed(report.reason);
            break;
        case Report::Kind::Ended:
            onEnded(report.serial);
            break;
        case Report::Kind::PositionShown:
            onPositionShown(report.serial);
            break;
        case Report::Kind::Stocked:
            onStocked(report.serial);
            break;
        }
    }
}

void MediaPlayer::onOpened(const MediaInfo& info) {
    // Set before the calls below: updateAudioOutput() makes no output while the file counts as
    // unopened.
    opened_ = true;
    info_ = info;
    updateAudioOutput();
    // A position set during opening is sought now that the duration is known to limit it. Without
    // a request to play the player rests there, Paused rather than Stopped.
    if (pending_position_s_) {
        seekEngine(*pending_position_s_);
        pending_position_s_.reset();
        if (!play_requested_) {
            setState(PlayState::Paused);
            return;
        }
    }
    if (play_requested_) {
        play_requested_ = false;
        // A play() while opening has already run the clock from its instant.
        startPlaying(MasterClock::now());
        return;
    }
    setState(PlayState::Stopped);
}

void MediaPlayer::onFailed(const QString& reason) {
    LogMessage("Player cannot open %s: %s", LogSafeText(path_).c_str(),
               reason.toLocal8Bit().constData());
    error_ = reason;
    audio_output_.reset();
    // With no engine, isPositionShown() and isReadyToRun() both answer true, which matches the two
    // signals sent below for anyone waiting on them.
    engine_.reset();
    timeline_.reset();
    play_requested_ = false;
    pending_position_s_.reset();
    setState(PlayState::Stopped);
    emit positionShown(); // none will come
    emit readyToRun();
}

void MediaPlayer::onEnded(int serial) {
    // Only an end reached before the last seek is stale; the engine seeks again on its own when
    // a held picture has to be decoded again for a new size.
    if (serial < seek_serial_)
        return;
    // Sought to its end while paused, the engine reports the end there, once: it ends the next
    // play, which would otherwise run on for ever at the end.
    if (state_ != PlayState::Playing) {
        ended_serial_ = serial;
        return;
    }
    timeline_->hold(MasterClock::now());
    engine_->timelineChanged();
    // The engine stays at the end for now; the next startPlaying() seeks to 0 first.
    rewind_on_play_ = true;
    // MediaEnded is passed through for its signal only; the state the player rests in is Stopped.
    setState(PlayState::MediaEnded);
    setState(PlayState::Stopped);
}

void MediaPlayer::onPositionShown(int serial) {
    // A newer serial than the last seek is the engine's own, decoding the same position again.
    if (serial < seek_serial_ || serial <= shown_serial_)
        return;
    // Remembering the serial makes further reports for the same seek silent.
    shown_serial_ = serial;
    emit positionShown();
}

void MediaPlayer::onStocked(int serial) {
    if (serial < seek_serial_ || serial <= stocked_serial_)
        return;
    stocked_serial_ = serial;
    emit readyToRun();
}

void MediaPlayer::setGridStart(double start_s) {
    grid_start_s_ = start_s;
    if (engine_)
        engine_->setGridStart(start_s);
}

// Each request is answered once and after this call has returned: by onPictureTaken(), or with a
// null image when there is no picture to take or the file is closed first.
void MediaPlayer::takePicture(PictureTaken taken) {
    if (!engine_ || !opened_ || info_.video_size.isEmpty()) {
        noPicture(std::move(taken));
        return;
    }
    if (state_ == PlayState::Playing)
        pause();
    // Only a seek's picture has its frame kept; any other picture on show is decoded again.
    if (!held_at_seek_)
        setCurrentPosition(currentPosition());
    const int number = ++picture_requests_made_;
    // The callback stays on this thread; the engine's answer carries only its number.
    picture_requests_.emplace(number, std::move(taken));
    // The engine's threads are joined before the player goes, so the event is posted while it
    // is there; a picture of an engine closed meanwhile has been answered already.
    engine_->takePicture(
        seek_serial_, [this, generation = generation_, number](QImage picture, double position_s) {
            post(TakenPicture{generation, number, std::move(picture), position_s});
        });
}

void MediaPlayer::onPictureTaken(const TakenPicture& picture) {
    const auto request = picture_requests_.find(picture.number);
    if (picture.generation != generation_ || request == picture_requests_.end())
        return;
    // Taken out of the map before it is called, since the callback may itself ask for another
    // picture or close the file, which changes the map.
    const PictureTaken taken = std::move(request->second);
    picture_requests_.erase(request);
    taken(picture.picture, picture.position_s);
}

void MediaPlayer::noPicture(PictureTaken taken) {
    // Queued even though the answer is known already, so callers never get it from within their
    // own request.
    QMetaObject::invokeMethod(
        this, [taken = std::move(taken)] { taken(QImage(), 0.0); }, Qt::QueuedConnection);
}

bool MediaPlayer::isReadyToRun() const {
    // Being ready takes the shown picture and, for video, also the stock reported for the last
    // seek or a later one.
    if (!isPositionShown())
        return false;
    return !engine_ || info_.video_size.isEmpty() || stocked_serial_ >= seek_serial_;
}

bool MediaPlayer::isPositionShown() const {
    if (!engine_)
        return true;
    if (!opened_)
        return false;
    return info_.video_size.isEmpty() || shown_serial_ >= seek_serial_;
}

void MediaPlayer::seekEngine(double position_s, SeekKind kind) {
    // A duration of 0 means unknown and sets no upper limit.
    if (info_.duration_s > 0.0)
        position_s = std::min(position_s, info_.duration_s);
    position_s = std::max(0.0, position_s);
    timeline_->moveTo(position_s, MasterClock::now());
    stepped_ = kind == SeekKind::Step;
    // Only a plain seek on a standing clock leaves a picture that takePicture() can use without
    // seeking again.
    held_at_seek_ = !stepped_ && !timeline_->running();
    // From here on, reports with a lower serial are stale.
    seek_serial_ = stepped_ ? engine_->step(position_s) : engine_->seek(position_s);
    engine_->timelineChanged();
}

void MediaPlayer::startPlaying(MasterClock::TimePoint at) {
    // A rewind left by stop() or by the end goes before the step's case; its seek is a plain one
    // and clears stepped_ as well.
    if (rewind_on_play_) {
        rewind_on_play_ = false;
        seekEngine(0.0);
    } else if (stepped_) {
        // The pictures after a step's are not decoded.
        seekEngine(timeline_->position_s(MasterClock::now()));
    }
    timeline_->run(at);
    held_at_seek_ = false;
    engine_->timelineChanged();
    setState(PlayState::Playing);
    // The end was reported while the player was not playing and will not be reported again, so it
    // is posted anew. Going through the queue, it arrives after Playing has been signalled.
    if (ended_serial_ == seek_serial_)
        post(Report{Report::Kind::Ended, generation_, {}, {}, seek_serial_});
}

void MediaPlayer::play(MasterClock::TimePoint at) {
    if (!engine_ || state_ == PlayState::Playing)
        return;
    if (!opened_) {
        // Run the clock from `at` already, so players told to play together run together even
        // when their files take different times to open.
        play_requested_ = true;
        timeline_->run(at);
        return;
    }
    startPlaying(at);
}

void MediaPlayer::pause(MasterClock::TimePoint at) {
    if (!engine_)
        return;
    if (!opened_) {
        // Takes back a play() or automatic start that onOpened() would otherwise carry out.
        play_requested_ = false;
        timeline_->hold(at);
        return;
    }
    if (state_ != PlayState::Playing)
        return;
    timeline_->hold(at);
    engine_->timelineChanged();
    setState(PlayState::Paused);
}

void MediaPlayer::stop() {
    if (!engine_)
        return;
    // One reading of the clock serves both calls, so no time passes between holding and moving.
    const auto now = MasterClock::now();
    timeline_->hold(now);
    timeline_->moveTo(0.0, now);
    if (!opened_) {
        play_requested_ = false;
        pending_position_s_.reset();
        return;
    }
    engine_->timelineChanged();
    // The engine is not sought here; the picture on show is left until the next play or seek.
    rewind_on_play_ = true;
    setState(PlayState::Stopped);
}

double MediaPlayer::currentPosition() const {
    // Stopped, ended and still opening all read as 0, whatever the timeline says.
    if (!opened_ || (state_ != PlayState::Playing && state_ != PlayState::Paused))
        return 0.0;
    double position_s = std::max(0.0, timeline_->position_s(MasterClock::now()));
    if (info_.duration_s > 0.0)
        position_s = std::min(position_s, info_.duration_s);
    return position_s;
}

void MediaPlayer::setCurrentPosition(double position_s) {
    moveTo(position_s, SeekKind::Seek);
}

// Moves the clock without a new seek when the picture on show already covers the position, which
// spares decoding it again. On false nothing has changed, and the caller has to seek.
bool MediaPlayer::keepPictureAt(double position_s) {
    if (!engine_ || !opened_ || state_ != PlayState::Paused || stepped_ || !isPositionShown() ||
        !engine_->showsPosition(position_s))
        return false;
    timeline_->moveTo(position_s, MasterClock::now());
    engine_->timelineChanged();
    return true;
}

void MediaPlayer::stepTo(double position_s) {
    moveTo(position_s, SeekKind::Step);
}

void MediaPlayer::moveTo(double position_s, SeekKind kind) {
    if (!engine_)
        return;
    if (!opened_) {
        // Only the lower limit can be applied yet; seekEngine() applies the upper one once the
        // duration is known. The kind is not kept, so onOpened() makes a plain seek of it.
        pending_position_s_ = std::max(0.0, position_s);
        timeline_->moveTo(*pending_position_s_, MasterClock::now());
        return;
    }
    // A position asked for explicitly replaces the return to the start that stop() or the end had
    // planned.
    rewind_on_play_ = false;
    seekEngine(position_s, kind);
    // Paused makes currentPosition() report the new position, where Stopped would give 0.
    if (state_ == PlayState::Stopped)
        setState(PlayState::Paused);
}

std::size_t MediaPlayer::stepPicturesBytes() const {
    return engine_ ? engine_->storedBytes() : 0;
}

stepping::StampedStep MediaPlayer::stepByStamps(double position_s, int frames) const {
    // The default says the stamps are unknown, which sends stepping::stepFrom() to the frame rate.
    return engine_ ? engine_->pictures().step(position_s, frames) : stepping::StampedStep{};
}

std::optional<double> MediaPlayer::frameStart(long number) const {
    return engine_ ? engine_->pictures().startOf(number) : std::nullopt;
}

void MediaPlayer::setMute(bool mute) {
    if (mute_ == mute)
        return;
    // Has to change before soundWanted() is asked below, which reads it.
    mute_ = mute;
    if (engine_)
        engine_->setAudioEnabled(soundWanted());
    updateAudioOutput();
}

void MediaPlayer::setVolume(double volume) {
    volume_ = std::clamp(volume, 0.0, 1.0);
    if (audio_output_)
        audio_output_->setVolume(volume_);
}

void MediaPlayer::setSpeed(double rate, MasterClock::TimePoint at) {
    if (rate <= 0.0)
        return;
    // Kept even with no file open, for open() to apply to the next one.
    speed_ = rate;
    // Timeline and engine are made and dropped together, so this check covers both.
    if (!timeline_)
        return;
    timeline_->setRate(rate, at);
    engine_->setAudioEnabled(soundWanted());
    // Crossing a rate at which sound stops or starts playing drops or makes the output here.
    updateAudioOutput();
    engine_->rateChanged();
}

bool MediaPlayer::soundPlaysAt(double rate) {
    return timing::soundPlaysAt(rate);
}

bool MediaPlayer::soundWanted() const {
    return !mute_ && soundPlaysAt(speed_);
}

void MediaPlayer::updateAudioOutput() {
    // Muting and a speed without sound both drop the output entirely rather than silence it.
    const bool wanted = engine_ && opened_ && info_.has_audio && soundWanted();
    if (!wanted) {
        audio_output_.reset();
        if (engine_)
            engine_->setAudioDevicePresent(false);
        return;
    }
    // An output already there is kept, so this can be called after any change that may matter.
    if (audio_output_)
        return;
    // Made also while no device is there: the output tries again until one is. With no device
    // the engine drops the sound the clock has passed, as nothing plays it.
    audio_output_ = std::make_unique<AudioOutput>(
        engine_->audioRing(), [this](bool present) { engine_->setAudioDevicePresent(present); });
    audio_output_->setVolume(volume_);
    // Tells the engine how things stand right after creation; the callback above reports from then
    // on.
    engine_->setAudioDevicePresent(audio_output_->playing());
}

void MediaPlayer::close() {
    // Advanced before the engine goes, so reports already queued, or posted while it shuts down,
    // are recognised as old.
    ++generation_;
    audio_output_.reset();
    engine_.reset();
    timeline_.reset();
    opened_ = false;
    info_ = MediaInfo{};
    play_requested_ = false;
    pending_position_s_.reset();
    rewind_on_play_ = false;
    stepped_ = false;
    held_at_seek_ = false;
    seek_serial_ = 0;
    // Requests still open get a null image now, as the old generation's pictures will be dropped.
    // Speed, volume, mute, sink and grid start are left alone for the next file.
    for (auto& request : picture_requests_)
        noPicture(std::move(request.second));
    picture_requests_.clear();
    // These start below the seek serial of 0, so a new file counts as neither shown, stocked nor
    // ended until a report says so, and a report with serial 0 is accepted.
    shown_serial_ = -1;
    stocked_serial_ = -1;
    ended_serial_ = -1;
    setState(PlayState::Undefined);
}

void MediaPlayer::setVideoSink(VideoSink* sink) {
    // Remembered as well as passed on, because open() gives it to each new engine.
    sink_ = sink;
    if (engine_)
        engine_->setVideoSink(sink);
}

PlaybackStatistics MediaPlayer::statistics() const {
    return engine_ ? engine_->statistics() : PlaybackStatistics{};
}
