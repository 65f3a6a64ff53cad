// A widget that shows a MediaPlayer's latest picture, scaled by the engine to fit and centred
// with black bars (letterboxed); painting is a plain blit, with the cell's label over it when
// labels are shown (they are not unless asked for). It is the player's VideoSink: call
// player.setVideoSink(nullptr) (or close the player) before destroying the widget.
// The VideoSink functions are thread-safe; the rest is used on the UI thread.
#pragma once

#include "CellLabel.h"
#include "VideoSink.h"

#include <QWidget>
#include <atomic>
#include <cstdint>
#include <mutex>

class QPainter;

class VideoWidget : public QWidget, public VideoSink {
    Q_OBJECT
public:
    explicit VideoWidget(QWidget* parent = nullptr);
    ~VideoWidget() override;

    QSize displaySize() const override;
    void presentPicture(VideoPicturePtr picture) override;

    // Drops the picture shown; the widget turns black.
    void clearPicture();
    // The picture being shown: the latest of a presenter pass the last repaint pass began with,
    // or while frozen the one shown when it froze; null when there is none.
    VideoPicturePtr picture() const;
    // While frozen, the widget goes on showing the picture it shows; the pictures presented
    // meanwhile are kept, and the newest appears once it thaws. Widgets seeking together are
    // frozen until each has its picture of the new position, so that all change at once.
    void setFrozen(bool frozen);

    // The label: the channel's name, the time of the picture shown and a speaker mark while the
    // cell is the audible one; painted only while shown.
    void setLabel(const QString& name);
    void setAudible(bool audible);
    void setLabelsShown(bool shown);
    bool labelsShown() const { return labels_shown_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The picture letterboxed into the widget.
    void paintPicture(QPainter& painter, const VideoPicture& shown);
    // The newest picture becomes the released one once its presenter pass is released.
    void releaseNewestLocked();
    // The picture to show once the repaint passes have reached presenter pass `painted_pass`.
    VideoPicturePtr shownLocked(std::uint64_t painted_pass) const;

    std::atomic<int> display_width_{0};  // written on the UI thread, read by the engine
    std::atomic<int> display_height_{0}; // likewise
    mutable std::mutex mutex_;
    // Guarded by mutex_: the latest picture of a released presenter pass, and the one after it
    // with the pass that brought it.
    VideoPicturePtr released_picture_;
    VideoPicturePtr newest_picture_;
    std::uint64_t newest_pass_ = 0;
    bool frozen_ = false;
    VideoPicturePtr frozen_picture_; // shown while frozen_
    CellLabel label_;
    bool labels_shown_ = false;
};
