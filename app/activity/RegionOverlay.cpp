/*
 * Draws a dashed outline around a chosen part of a video's picture and dims the rest of that
 * picture. The region is held as shares of the picture's width and height, so each paint maps it
 * through the video's current zoomed rectangle instead of keeping pixels. An event filter on the
 * video keeps the overlay as large as its parent.
 */
#include "RegionOverlay.h"

#include "VideoWidget.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace {

const QColor kEdge(255, 210, 60);
const QColor kOutside(0, 0, 0, 90);

} // namespace

RegionOverlay::RegionOverlay(VideoWidget& video) : QWidget(&video), Video(video) {
    setObjectName("ActivityRegion");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(video.rect());
    video.installEventFilter(this);
    show();
}

void RegionOverlay::SetRegion(const ActivityRegion& region) {
    Shown = region;
    update();
}

QRectF RegionOverlay::RegionRect() const {
    const QRectF picture = Video.zoomedRect();
    return QRectF(QPointF(picture.left() + Shown.left * picture.width(),
                          picture.top() + Shown.top * picture.height()),
                  QPointF(picture.left() + Shown.right * picture.width(),
                          picture.top() + Shown.bottom * picture.height()))
        .normalized();
}

QPointF RegionOverlay::ToPicture(const VideoWidget& video, QPointF point) {
    const QRectF picture = video.zoomedRect();
    // An empty picture would have the lines below divide by zero; the answer is then (0, 0).
    if (picture.isEmpty())
        return {};
    return {std::clamp((point.x() - picture.left()) / picture.width(), 0.0, 1.0),
            std::clamp((point.y() - picture.top()) / picture.height(), 0.0, 1.0)};
}

bool RegionOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &Video && event->type() == QEvent::Resize)
        setGeometry(Video.rect());
    // Returning false lets the video handle its own resize as well.
    return false;
}

void RegionOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF region = RegionRect();
    // What is left out of the search is dimmed, the region itself left as it is.
    QPainterPath outside;
    // Clipped to the picture, so that any bars around it stay undimmed.
    outside.addRect(QRectF(rect()).intersected(Video.zoomedRect()));
    QPainterPath inside;
    inside.addRect(region);
    painter.fillPath(outside.subtracted(inside), kOutside);
    painter.setPen(QPen(kEdge, 1, Qt::DashLine));
    // The half pixel centres the one-pixel line on the region's outermost pixels, inside its edge.
    painter.drawRect(region.adjusted(0.5, 0.5, -0.5, -0.5));
}
