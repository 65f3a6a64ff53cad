// What the screen grid needs of one cell's media player, so its logic runs on real players and on
// scripted fakes alike. Implementations are used on the UI thread only (not thread-safe).
#pragma once

#include "CellView.h"
#include "FrameCount.h"
#include "MasterClock.h"
#include "PlayState.h"

#include <QImage>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QWidget;

class GridPlayer {
public:
    using Instant = MasterClock::TimePoint;

    virtual ~GridPlayer() = default;

    // Opens the file without starting it; an open that fails leaves the player Stopped.
    virtual void setURL(const std::string& file_name) = 0;
    // Starts or resumes at the current position so that it advances from the clock instant `at`
    // on: players given the same instant run on one clock. From 0 when stopped or at the end.
    virtual void play(Instant at) = 0;
    // Holds at the position reached at the clock instant `at`.
    virtual void pause(Instant at) = 0;
    // Ends playback; the position reads 0 afterwards.
    virtual void stop() = 0;
    // Seconds from the start of the file: 0 before playback has started and after stop.
    virtual double currentPosition() const = 0;
    // Moves there, also while paused; playing goes on from there.
    virtual void setCurrentPosition(double position_s) = 0;
    // Paused: when the picture on show spans position_s, puts the position there with nothing
    // decoded (the pictures after it kept for playing on) and returns true; otherwise false and
    // nothing changes.
    virtual bool keepPictureAt(double position_s) = 0;
    // The same as setCurrentPosition for a step through frames while paused: quick where the
    // player keeps the pictures around its last steps. Playing on from a step starts with
    // setCurrentPosition there.
    virtual void stepTo(double position_s) = 0;
    // By the pictures' own stamps, a frame rate that varies included: where a step of `frames`
    // pictures from position_s lands, and that picture's number. Not known where the player has
    // not read them (yet) or keeps none: steps then go by the frame rate.
    virtual stepping::StampedStep stepByStamps(double /*position_s*/, int /*frames*/) const {
        return {};
    }
    // Where picture `number` starts by its stamp; none where that is not known.
    virtual std::optional<double> frameStart(long /*number*/) const { return std::nullopt; }
    virtual void setMute(bool mute) = 0;
    // How loud its sound is heard when not muted, 0 (silent) to 1 (as recorded); kept for the
    // files opened later.
    virtual void setVolume(double volume) = 0;
    // Where the channel's time 0 lies on the grid's time: pictures left out (at a speed, or when
    // the machine cannot decode them all) are then the same instants of the grid in every cell.
    virtual void setGridStart(double /*start_s*/) {}
    // Whether its file has sound; none until the file has opened (or failed to).
    virtual std::optional<bool> hasSound() const = 0;
    // From the clock instant `at` on, the position advances `rate` media seconds per clock
    // second, from where it stood then: players given the same instant stay in step. Kept for
    // the files opened later.
    virtual void setSpeed(double rate, Instant at) = 0;
    // While a state-change handler runs, the state that change reported (MediaEnded included,
    // although a player settles at Stopped right after it); otherwise the current state.
    virtual PlayState playState() const = 0;
    // Whether the picture at the current position is on show, or none will come (the file has no
    // picture there, or cannot be played): a player started then moves on from that picture at
    // once rather than showing an older one while it decodes its way to the position.
    virtual bool positionShown() const = 0;
    // Whether, besides, enough pictures after that one are decoded for it to run on at once
    // without running short, or none will come: players started together once each is true all
    // move on in step from their first frames, also with a busy processor.
    virtual bool readyToRun() const = 0;
    // What the cell's pictures are shown in: its label, black, frozen pictures and zoom; none
    // once it is gone (its panel was destroyed first).
    virtual CellView* view() = 0;
    // Takes the picture at the current position at the recording's own size, from its decoded
    // frame and never from the screen (nothing drawn over it), and hands it with the media time
    // of its frame to `taken`, always later from the event loop; a null picture when there is
    // none. Playing, paused after a step or stopped, the player first pauses and seeks to where
    // it stands.
    virtual void takePicture(std::function<void(QImage picture, double position_s)> taken) = 0;
    // Closes the media and releases the file.
    virtual void close() = 0;
    // Called after every change of playState, always later from the event loop, never from
    // inside a call made on the player.
    virtual void setPlayStateChangeHandler(std::function<void()> handler) = 0;
    // Called when positionShown() or readyToRun() may have turned true, likewise always later
    // from the event loop.
    virtual void setPositionShownHandler(std::function<void()> handler) = 0;
};

// Makes the player of one cell; its picture fills `panel`, which outlives the player.
using GridPlayerFactory = std::function<std::unique_ptr<GridPlayer>(QWidget& panel)>;
