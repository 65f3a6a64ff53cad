// A scripted stand-in for a cell's media player, on the clock of a ManualEventLoop: it opens
// after its media's delay (at once by default), shows the picture at a new position after its
// media's delay, plays from the instant it is given at the speed it is given, ends on time,
// reports state changes queued, and records every call the grid makes; its view keeps what the
// grid told it. Single-threaded (not
// thread-safe).
#pragma once

#include "FakeCellView.h"
#include "GridPlayer.h"
#include "ManualEventLoop.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// What a fake player finds at a URL.
struct FakeMedia {
    double duration_s = 10.0;
    bool fails = false;  // the open fails: the player stays Stopped and never plays
    bool throws = false; // setURL throws
    bool sound = true;
    // The open takes this long (Transitioning until then), then shows the first picture.
    double open_delay_s = 0.0;
    // After play, the position stays put this long before it advances (a slow start).
    double start_delay_s = 0.0;
    // After an open or a seek, the picture there is shown this long later (a slow decoder);
    // negative: never.
    double show_delay_s = 0.0;
    // After the picture is shown, enough pictures after it to run on from it are decoded this
    // long later; negative: never.
    double stock_delay_s = 0.0;
    // Where its pictures start by their own stamps, as the engine's scan finds them; empty: not
    // known, steps go by the frame rate.
    std::vector<double> picture_starts_s;
    // One picture's span: the picture on show covers the positions of its frame.
    double frame_s = 0.04;
    // While playing, the picture on show trails the position by this much (a decoder falling
    // behind), until a seek or a step.
    double picture_lag_s = 0.0;
};

class FakePlayer : public GridPlayer {
public:
    // Media are looked up by URL; an unknown URL fails to open. Both must outlive the player.
    FakePlayer(ManualEventLoop& loop, const std::map<std::string, FakeMedia>& media);
    ~FakePlayer() override;

    void setURL(const std::string& file_name) override;
    void play(Instant at) override;
    void pause(Instant at) override;
    void stop() override;
    double currentPosition() const override;
    void setCurrentPosition(double position_s) override;
    bool keepPictureAt(double position_s) override;
    void stepTo(double position_s) override;
    stepping::StampedStep stepByStamps(double position_s, int frames) const override;
    std::optional<double> frameStart(long number) const override;
    void setMute(bool mute) override;
    void setVolume(double volume) override;
    void setGridStart(double start_s) override { grid_start_s_ = start_s; }
    // The media's, once open.
    std::optional<bool> hasSound() const override;
    void setSpeed(double rate, Instant at) override;
    PlayState playState() const override;
    bool positionShown() const override;
    bool readyToRun() const override;
    CellView* view() override { return &view_; }
    // A small picture filled with a grey of the player's position (in tenths of a second),
    // handed out queued; none when not open.
    void takePicture(std::function<void(QImage picture, double position_s)> taken) override;
    void close() override;
    void setPlayStateChangeHandler(std::function<void()> handler) override;
    void setPositionShownHandler(std::function<void()> handler) override;

    // The start of the picture on show while it is shown: the frame of the position, less the
    // media's lag after a play.
    std::optional<double> pictureOnShow() const;

    // Scripting: the position is pos from now on (going on from there when playing).
    void jumpTo(double pos);
    // Scripting: the open is lost; the player fails as a broken file would while playing.
    void fail();

    const std::string& url() const { return url_; }
    bool muted() const { return muted_; }
    double speed() const { return rate_; }
    double volume() const { return volume_; }
    double gridStart() const { return grid_start_s_; }
    bool pictureFrozen() const { return view_.frozen(); }
    bool showsNoPicture() const { return view_.noPicture(); }
    const FakeCellView& cellView() const { return view_; }
    // The calls made, as "play", "pause", "stop", "seek 4.25", "keep 4.25", "speed 0.5",
    // "open <url>", "picture", "close".
    std::vector<std::string> calls;
    // Set when the player is destroyed (the test keeps the flag).
    std::shared_ptr<bool> destroyed = std::make_shared<bool>(false);

private:
    void setState(PlayState state);
    // A seek or a step: the picture there comes after the media's show delay.
    void moveTo(double position_s);
    double positionAt(Instant at) const;
    void scheduleEnd();
    void reachEnd();
    // Opened: Stopped at the first picture.
    void finishOpen();
    // The picture at the position just set comes after the media's show delay.
    void scheduleShown();
    // After delay_s (at once for 0, never when negative) makes the change and tells the grid.
    void after(double delay_s, std::unique_ptr<GridTimer>& timer, std::function<void()> change);

    ManualEventLoop& loop_;
    const std::map<std::string, FakeMedia>& media_;
    std::string url_;
    FakeMedia now_playing_;
    bool open_ = false;
    std::unique_ptr<GridTimer> open_timer_;
    bool muted_ = false;
    double volume_ = 1.0;
    double grid_start_s_ = 0.0;
    FakeCellView view_;
    PlayState state_ = PlayState::Undefined;
    std::optional<PlayState> reported_;
    std::function<void()> handler_;
    std::function<void()> shown_handler_;
    bool shown_ = false;
    std::unique_ptr<GridTimer> shown_timer_;
    bool stocked_ = false;
    std::unique_ptr<GridTimer> stock_timer_;
    // Position model: anchor_pos_ at anchor_time_, advancing from there at rate_ while running.
    bool running_ = false;
    double rate_ = 1.0;
    double anchor_pos_ = 0.0;
    Instant anchor_time_{};
    double trailing_s_ = 0.0; // how far the picture on show trails the position
    std::unique_ptr<GridTimer> end_timer_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true); // for queued events
};
