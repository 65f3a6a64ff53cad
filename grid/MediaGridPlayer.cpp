#include "MediaGridPlayer.h"

#include "VideoWidget.h"

#include <QEvent>
#include <QVBoxLayout>

MediaGridPlayer::MediaGridPlayer(QWidget& panel, std::shared_ptr<DecodeLoad> load)
    : video_(new VideoWidget(&panel)) {
    player_.setDecodeLoad(std::move(load));
    auto* layout = new QVBoxLayout(&panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(video_);
    player_.setAutoStart(false);
    // A panel hidden on purpose (not merely not shown yet) gets its sink when it is shown.
    const bool hidden = panel.testAttribute(Qt::WA_WState_ExplicitShowHide) && panel.isHidden();
    player_.setVideoSink(hidden ? nullptr : video_.data());
    panel.installEventFilter(this);
    // Queued: the grid must never be re-entered from inside a call it makes on a player.
    connect(&player_, &MediaPlayer::playStateChanged, this, &MediaGridPlayer::onPlayStateChanged,
            Qt::QueuedConnection);
    const auto shown = [this] {
        if (shown_handler_)
            shown_handler_();
    };
    connect(&player_, &MediaPlayer::positionShown, this, shown, Qt::QueuedConnection);
    connect(&player_, &MediaPlayer::readyToRun, this, shown, Qt::QueuedConnection);
}

MediaGridPlayer::~MediaGridPlayer() {
    player_.close();
    player_.setVideoSink(nullptr);
    delete video_.data();
}

void MediaGridPlayer::setURL(const std::string& file_name) {
    player_.setFileName(file_name);
}

void MediaGridPlayer::play(Instant at) {
    player_.play(at);
}

void MediaGridPlayer::pause(Instant at) {
    player_.pause(at);
}

void MediaGridPlayer::stop() {
    player_.stop();
}

double MediaGridPlayer::currentPosition() const {
    return player_.currentPosition();
}

void MediaGridPlayer::setCurrentPosition(double position_s) {
    player_.setCurrentPosition(position_s);
}

bool MediaGridPlayer::keepPictureAt(double position_s) {
    return player_.keepPictureAt(position_s);
}

void MediaGridPlayer::stepTo(double position_s) {
    player_.stepTo(position_s);
}

stepping::StampedStep MediaGridPlayer::stepByStamps(double position_s, int frames) const {
    return player_.stepByStamps(position_s, frames);
}

std::optional<double> MediaGridPlayer::frameStart(long number) const {
    return player_.frameStart(number);
}

void MediaGridPlayer::setMute(bool mute) {
    player_.setMute(mute);
}

void MediaGridPlayer::setVolume(double volume) {
    player_.setVolume(volume);
}

std::optional<bool> MediaGridPlayer::hasSound() const {
    // What the engine learnt of the file when it opened it.
    const PlayState state = player_.playState();
    if (state == PlayState::Undefined || state == PlayState::Transitioning)
        return std::nullopt;
    return player_.hasAudio();
}

void MediaGridPlayer::setSpeed(double rate, Instant at) {
    player_.setSpeed(rate, at);
}

PlayState MediaGridPlayer::playState() const {
    return reported_ ? *reported_ : player_.playState();
}

bool MediaGridPlayer::positionShown() const {
    return player_.isPositionShown();
}

bool MediaGridPlayer::readyToRun() const {
    return player_.isReadyToRun();
}

CellView* MediaGridPlayer::view() {
    return video_.data();
}

void MediaGridPlayer::takePicture(std::function<void(QImage picture, double position_s)> taken) {
    player_.takePicture(std::move(taken));
}

void MediaGridPlayer::close() {
    player_.close();
    // The cell goes back to the pool: it must not show this channel's last picture when it is
    // given the next set's channel.
    if (video_) {
        video_->clearPicture();
        video_->resetZoom();
    }
}

void MediaGridPlayer::setPlayStateChangeHandler(std::function<void()> handler) {
    handler_ = std::move(handler);
}

void MediaGridPlayer::setPositionShownHandler(std::function<void()> handler) {
    shown_handler_ = std::move(handler);
}

bool MediaGridPlayer::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::HideToParent) {
        player_.setVideoSink(nullptr);
        // The picture it holds grows old while hidden: it is not shown again on return.
        if (video_)
            video_->clearPicture();
    } else if (event->type() == QEvent::ShowToParent) {
        player_.setVideoSink(video_);
    }
    return QObject::eventFilter(watched, event);
}

void MediaGridPlayer::onPlayStateChanged(PlayState state) {
    if (video_)
        video_->setSourceSize(player_.videoSize());
    if (!handler_)
        return;
    reported_ = state;
    handler_();
    reported_.reset();
}

VideoWidget* MediaGridPlayer::videoWidget() const {
    return video_;
}
