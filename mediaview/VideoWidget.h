// A widget that shows a MediaPlayer's latest picture, scaled by the engine to fit and centred
// with black bars (letterboxed); painting is a plain blit, with the cell's label over it when
// labels are shown (they are not unless asked for). It is the player's VideoSink: call
// player.setVideoSink(nullptr) (or close the player) before destroying the widget.
// Ctrl+wheel zooms toward the cursor (1x to 8x), a left drag pans and a middle click resets:
// while zoomed the widget asks the engine for the picture at the zoomed size (at most the frame's
// own) and shows the part in view, enlarged pixel by pixel beyond the frame's own size, so that
// thin lines stay crisp.
// It is a grid cell's CellView. The VideoSink functions are thread-safe; the rest is used on the
// UI thread.
#pragma once

#include "CellLabel.h"
#include "CellView.h"
#include "VideoSink.h"
#include "ZoomView.h"

#include <QWidget>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>

class QPainter;

class VideoWidget : public QWidget, public VideoSink, public CellView {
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
    void setFrozen(bool frozen) override;
    void setNoPicture(bool none) override;

    void setLabel(const QString& name) override;
    void setLabelOffset(double offset_s) override;
    void setAudible(bool audible) override;
    void setCounted(bool counted) override;
    void setLabelsShown(bool shown) override;
    bool labelsShown() const { return labels_shown_; }

    // The size of the frames the player decodes, which a zoomed picture is never made larger
    // than; empty when not known (then a zoomed picture is made at the widget's size).
    void setSourceSize(QSize size);
    double zoom() const override { return view_.zoom(); }
    // Zooms to `zoom` (1 to 8), the point under `anchor` (widget pixels) kept there.
    void zoomAt(double zoom, QPointF anchor);
    void resetZoom() override;
    QPointF zoomCentre() const override { return view_.centre(); }
    void zoomOn(double zoom, QPointF centre) override;
    // Where the whole zoomed picture lies in the widget.
    QRectF zoomedRect() const { return view_.pictureRect(); }

signals:
    // The zoom changed by the user's wheel or click.
    void zoomChanged(double zoom);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The size pictures are asked for: the widget's, times the zoom, at most the frame's own.
    void updateDisplaySize();
    // The part of the zoomed picture in view, nearest pixels where enlarged.
    void paintZoomed(QPainter& painter, const VideoPicture& shown);
    // Black around `target`, as plain rectangles: this runs for every cell and picture.
    void paintBars(QPainter& painter, const QRect& target);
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
    bool no_picture_ = false;
    CellLabel label_;
    bool labels_shown_ = false;
    ZoomView view_;
    QSize source_size_;
    std::optional<QPointF> drag_from_; // while a left drag pans
};
