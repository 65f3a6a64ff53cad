// A grid cell's player on the engine: a MediaPlayer with auto-start off, showing its pictures in
// a VideoWidget that fills the cell's panel, its state changes handed on queued. While the panel
// is hidden the player has no sink, so none of its pictures is converted; shown again, it gets
// its picture at once (while paused, the held one converted again; while playing, the next).
// Used on the UI thread only (not thread-safe).
#pragma once

#include "GridPlayer.h"
#include "MediaPlayer.h"

#include <QObject>
#include <QPointer>
#include <optional>

class VideoWidget;

class MediaGridPlayer : public QObject, public GridPlayer {
    Q_OBJECT
public:
    // load: what the players of the grid share about the cost of decoding them.
    MediaGridPlayer(QWidget& panel, std::shared_ptr<DecodeLoad> load);
    ~MediaGridPlayer() override;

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
    void setGridStart(double start_s) override { player_.setGridStart(start_s); }
    std::optional<bool> hasSound() const override;
    void setSpeed(double rate, Instant at) override;
    PlayState playState() const override;
    bool positionShown() const override;
    bool readyToRun() const override;
    CellView* view() override;
    void takePicture(std::function<void(QImage picture, double position_s)> taken) override;
    void close() override;
    void setPlayStateChangeHandler(std::function<void()> handler) override;
    void setPositionShownHandler(std::function<void()> handler) override;

    // For the grid's tests and benchmark: the engine player and the widget it paints into.
    MediaPlayer& mediaPlayer() { return player_; }
    VideoWidget* videoWidget() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onPlayStateChanged(PlayState state);

    QPointer<VideoWidget> video_; // a child of the panel
    MediaPlayer player_;
    std::function<void()> handler_;
    std::function<void()> shown_handler_;
    std::optional<PlayState> reported_; // the state whose change is being handled
};
