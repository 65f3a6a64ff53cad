/*
 * Plays scripted media on a hand-driven loop. The position is not counted but worked out from an
 * anchor (a position, the instant it held and the rate), so whatever changes the motion sets a new
 * anchor and then renews or drops the timer for the end. Changes of state take effect at once, but
 * their handlers are posted and run only when the loop does. Opening and moving also restart the
 * delays after which the picture counts as shown and then as stocked. Commands are logged in
 * calls, even those the player goes on to ignore.
 */
#include "FakePlayer.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

double secondsBetween(GridPlayer::Instant from, GridPlayer::Instant to) {
    return MasterClock::secondsBetween(from, to);
}

} // namespace

FakePlayer::FakePlayer(ManualEventLoop& loop, const std::map<std::string, FakeMedia>& media)
    : loop_(loop), media_(media) {}

// Posted work holds its own copy of alive_ and checks it before using the player, so lowering the
// flag here turns what is still queued into nothing.
FakePlayer::~FakePlayer() {
    *alive_ = false;
    *destroyed = true;
}

// The state changes now and the handler hears of it later, by which time the state may have
// changed again. reported_ therefore makes playState() answer with the state the notice is about.
// At the end of a media the handler sees MediaEnded first, although state_ is already Stopped.
void FakePlayer::setState(PlayState state) {
    if (state_ == state)
        return;
    state_ = state;
    loop_.post([this, alive = alive_, state] {
        if (!*alive || !handler_)
            return;
        reported_ = state;
        handler_();
        reported_.reset();
    });
}

void FakePlayer::setURL(const std::string& file_name) {
    calls.push_back("open " + file_name);
    // Runs after the log entry, so replacing an open file is logged as "open" and then "close".
    close();
    url_ = file_name;
    const auto found = media_.find(file_name);
    // Thrown after close(), so the player is left Undefined with the new name in url_, and no
    // opening is announced.
    if (found != media_.end() && found->second.throws)
        throw std::runtime_error("the player control failed");
    setState(PlayState::Transitioning);
    // An unknown file fails like one scripted to. The state passes through Transitioning to
    // Stopped as after a good opening, but open_ stays false, and that is what tells the two
    // apart.
    if (found == media_.end() || found->second.fails) {
        setState(PlayState::Stopped);
        return;
    }
    // A copy as of the opening. scheduleShown and play look in media_ again for the delays and the
    // lag, so changes to those reach an open player, while a changed duration does not.
    now_playing_ = found->second;
    if (now_playing_.open_delay_s <= 0.0) {
        finishOpen();
        return;
    }
    open_timer_ = loop_.createOneShot([this](GridTimer&) { finishOpen(); });
    open_timer_->start(static_cast<int>(std::lround(now_playing_.open_delay_s * 1000.0)));
}

void FakePlayer::finishOpen() {
    open_ = true;
    setState(PlayState::Stopped);
    scheduleShown();
}

// Begins the wait anew after an opening or a move. The delays follow each other: with 0.2 s to
// show and 0.3 s to stock, the picture is shown after 200 ms and the player stocked after 500 ms.
void FakePlayer::scheduleShown() {
    shown_ = false;
    stocked_ = false;
    stock_timer_.reset();
    // Looked up afresh, so a test can slow down a player it has already opened.
    const FakeMedia& media = media_.at(url_);
    after(media.show_delay_s, shown_timer_, [this, stock_delay_s = media.stock_delay_s] {
        shown_ = true;
        after(stock_delay_s, stock_timer_, [this] { stocked_ = true; });
    });
}

// Applies change after the delay and then posts the notice to the shown handler. A delay of 0
// applies it before returning, a negative one never does. Resetting the timer first drops a change
// still pending from an earlier move.
void FakePlayer::after(double delay_s, std::unique_ptr<GridTimer>& timer,
                       std::function<void()> change) {
    timer.reset();
    const auto report = [this, change = std::move(change)] {
        change();
        loop_.post([this, alive = alive_] {
            if (*alive && shown_handler_)
                shown_handler_();
        });
    };
    if (delay_s == 0.0) {
        report();
        return;
    }
    if (delay_s < 0.0)
        return;
    timer = loop_.createOneShot([report](GridTimer&) { report(); });
    timer->start(static_cast<int>(std::lround(delay_s * 1000.0)));
}

// Anchor plus rate times elapsed time: from 2.0 at double speed, 0.5 s later gives 3.0. An anchor
// still ahead of the asked instant counts as no time elapsed, so the position stands still during
// a start delay. In states other than Playing and Paused it is 0.
double FakePlayer::positionAt(Instant at) const {
    if (!open_ || (state_ != PlayState::Playing && state_ != PlayState::Paused))
        return 0.0;
    double pos = anchor_pos_;
    if (running_)
        pos += rate_ * std::max(0.0, secondsBetween(anchor_time_, at));
    return std::clamp(pos, 0.0, now_playing_.duration_s);
}

void FakePlayer::scheduleEnd() {
    end_timer_.reset();
    if (!running_)
        return;
    end_timer_ = loop_.createOneShot([this](GridTimer&) { reachEnd(); });
    // For 10 s of media anchored at 4 and running at 2x, 3 s are left at the anchor, and 2 s once
    // 1 s has gone by. An anchor in the future makes the elapsed part negative and so adds the
    // wait. Rounding up keeps the timer from firing before the end.
    const double left_s =
        (now_playing_.duration_s - anchor_pos_) / rate_ - secondsBetween(anchor_time_, loop_.now());
    end_timer_->start(std::max(0, static_cast<int>(std::ceil(left_s * 1000.0))));
}

void FakePlayer::reachEnd() {
    if (state_ != PlayState::Playing)
        return;
    running_ = false;
    anchor_pos_ = 0.0;
    // Two changes in a row, each with its own posted notice, so a handler gets to see the end of
    // the media before the stop.
    setState(PlayState::MediaEnded);
    setState(PlayState::Stopped);
}

void FakePlayer::play(Instant at) {
    calls.push_back("play");
    if (!open_ || state_ == PlayState::Playing)
        return;
    // From Stopped the media begins at 0; from Paused it goes on from the anchor that pause or a
    // move left.
    if (state_ == PlayState::Stopped)
        anchor_pos_ = 0.0;
    running_ = true;
    trailing_s_ = media_.at(url_).picture_lag_s;
    // The start delay pushes the anchor past the asked instant: with 0.1 s the position moves only
    // 0.1 s after at.
    anchor_time_ = at + std::chrono::duration_cast<MasterClock::Clock::duration>(
                            std::chrono::duration<double>(now_playing_.start_delay_s));
    setState(PlayState::Playing);
    scheduleEnd();
}

void FakePlayer::pause(Instant at) {
    calls.push_back("pause");
    if (!open_ || state_ != PlayState::Playing)
        return;
    // Must be worked out while running_ is still true; afterwards positionAt would leave out the
    // time played since the anchor.
    anchor_pos_ = positionAt(at);
    running_ = false;
    end_timer_.reset();
    setState(PlayState::Paused);
}

void FakePlayer::stop() {
    calls.push_back("stop");
    if (!open_)
        return;
    running_ = false;
    anchor_pos_ = 0.0;
    end_timer_.reset();
    setState(PlayState::Stopped);
}

double FakePlayer::currentPosition() const {
    return positionAt(loop_.now());
}

void FakePlayer::setCurrentPosition(double position_s) {
    calls.push_back("seek " + QString::number(position_s, 'f', 2).toStdString());
    moveTo(position_s);
}

// Takes a new position without a move if the picture on show already covers it. With frames of
// 0.04 s and the picture of 0.40 showing, 0.43 is accepted and 0.44 refused. As the shown delays
// are not restarted, the picture remains shown and no notice is sent.
bool FakePlayer::keepPictureAt(double position_s) {
    calls.push_back("keep " + QString::number(position_s, 'f', 2).toStdString());
    const std::optional<double> picture_s = pictureOnShow();
    if (state_ != PlayState::Paused || !picture_s || position_s < *picture_s - 1e-9 ||
        position_s >= *picture_s + now_playing_.frame_s - 1e-9)
        return false;
    anchor_pos_ = position_s;
    trailing_s_ = 0.0;
    return true;
}

std::optional<double> FakePlayer::pictureOnShow() const {
    if (!open_ || !shown_)
        return std::nullopt;
    const double frame_s = now_playing_.frame_s;
    // While playing, the picture lags the position: at 1.00 with a lag of 0.1 and frames of 0.04
    // s, 0.90 falls in frame 22, which starts at 0.88. The small addition below keeps a position
    // exactly on a frame's start from being rounded down to the frame before.
    const double pos = std::max(0.0, currentPosition() - trailing_s_);
    return std::floor(pos / frame_s + 1e-9) * frame_s;
}

// Moves just as a seek does; what differs is the log, whose third decimal tells neighbouring
// frames apart.
void FakePlayer::stepTo(double position_s) {
    calls.push_back("step " + QString::number(position_s, 'f', 3).toStdString());
    moveTo(position_s);
}

stepping::StampedStep FakePlayer::stepByStamps(double position_s, int frames) const {
    if (!open_ || now_playing_.picture_starts_s.empty())
        return {};
    return {true, stepping::stepAmong(now_playing_.picture_starts_s, position_s, frames)};
}

std::optional<double> FakePlayer::frameStart(long number) const {
    const std::vector<double>& starts = now_playing_.picture_starts_s;
    // Numbers count from 0. The range is checked before the cast, which would turn a negative
    // number into a huge index.
    if (!open_ || number < 0 || number >= static_cast<long>(starts.size()))
        return std::nullopt;
    return starts[static_cast<std::size_t>(number)];
}

void FakePlayer::moveTo(double position_s) {
    if (!open_)
        return;
    anchor_pos_ = std::clamp(position_s, 0.0, now_playing_.duration_s);
    anchor_time_ = loop_.now();
    trailing_s_ = 0.0;
    // A stopped player reports position 0 whatever its anchor, so a move has to leave it paused
    // for the new position to count. A playing one runs on from there.
    if (state_ == PlayState::Stopped)
        setState(PlayState::Paused);
    scheduleEnd();
    scheduleShown();
}

void FakePlayer::setMute(bool mute) {
    muted_ = mute;
}

void FakePlayer::setVolume(double volume) {
    volume_ = volume;
}

std::optional<bool> FakePlayer::hasSound() const {
    if (!open_)
        return std::nullopt;
    return now_playing_.sound;
}

void FakePlayer::setSpeed(double rate, Instant at) {
    calls.push_back("speed " + QString::number(rate).toStdString());
    // The time already played is added at the old rate first: from 2.0, after 1.5 s at 1x, the
    // anchor becomes 3.5 and the new rate counts from there. Otherwise the past would be rescaled
    // too. An anchor still ahead, as in a start delay, is left where it is.
    if (running_ && at > anchor_time_) {
        anchor_pos_ += rate_ * secondsBetween(anchor_time_, at);
        anchor_time_ = at;
    }
    rate_ = rate;
    scheduleEnd();
}

PlayState FakePlayer::playState() const {
    return reported_ ? *reported_ : state_;
}

// A player with nothing open counts as shown, so waiting for all players is not held up by one
// whose file failed.
bool FakePlayer::positionShown() const {
    return state_ != PlayState::Transitioning && (!open_ || shown_);
}

bool FakePlayer::readyToRun() const {
    return state_ != PlayState::Transitioning && (!open_ || (shown_ && stocked_));
}

void FakePlayer::takePicture(std::function<void(QImage picture, double position_s)> taken) {
    calls.push_back("picture");
    QImage picture;
    const double position_s = currentPosition();
    if (open_) {
        picture = QImage(4, 3, QImage::Format_RGB32);
        // The grey encodes the position, ten steps a second: 4.0 s gives 40, and from 25.5 s on it
        // stays at 255. A test can thus tell from the image when it was taken.
        const int grey = std::clamp(static_cast<int>(std::lround(position_s * 10.0)), 0, 255);
        picture.fill(qRgb(grey, grey, grey));
    }
    // Picture and position are those of the call, however late the loop delivers them. A player
    // without open media hands over a null image and position 0.
    loop_.post([alive = alive_, taken = std::move(taken), picture, position_s] {
        if (*alive)
            taken(picture, picture.isNull() ? 0.0 : position_s);
    });
}

// Drops the timers so that none of them fires for the media just closed. An entry is logged only
// if a file had been named, so the first opening adds no "close".
void FakePlayer::close() {
    if (!url_.empty())
        calls.push_back("close");
    open_ = false;
    open_timer_.reset();
    running_ = false;
    anchor_pos_ = 0.0;
    end_timer_.reset();
    shown_timer_.reset();
    stock_timer_.reset();
    url_.clear();
    setState(PlayState::Undefined);
}

void FakePlayer::setPlayStateChangeHandler(std::function<void()> handler) {
    handler_ = std::move(handler);
}

void FakePlayer::setPositionShownHandler(std::function<void()> handler) {
    shown_handler_ = std::move(handler);
}

// Sets the player adrift behind the grid's back: nothing is logged and the picture still counts as
// shown, but the end is timed anew from the new place.
void FakePlayer::jumpTo(double pos) {
    anchor_pos_ = pos;
    anchor_time_ = loop_.now();
    scheduleEnd();
}

// Ends in the same condition as a failed opening, Stopped with nothing open. Unlike close() it
// keeps the file's name and logs nothing, as the failure is no command of the grid's.
void FakePlayer::fail() {
    open_ = false;
    running_ = false;
    end_timer_.reset();
    shown_timer_.reset();
    stock_timer_.reset();
    setState(PlayState::Stopped);
}
