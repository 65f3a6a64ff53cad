// The rectangle of a cell's picture to which the activity search is limited, drawn over the
// cell's picture (a child of its picture widget, passing every mouse event through), where the
// picture lies at its zoom and pan. UI thread only (not thread-safe).
#pragma once

#include "ActivityRegion.h"

#include <QWidget>

class VideoWidget;

class RegionOverlay : public QWidget {
    Q_OBJECT
public:
    explicit RegionOverlay(VideoWidget& video);

    void SetRegion(const ActivityRegion& region);
    const ActivityRegion& Region() const { return Shown; }
    // The region's rectangle in the overlay's pixels.
    QRectF RegionRect() const;
    // A point of the picture widget as a point of its picture (0..1 each way, clamped).
    static QPointF ToPicture(const VideoWidget& video, QPointF point);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    VideoWidget& Video;
    ActivityRegion Shown;
};
