/*
 * Works out where a letterboxed picture lies from the zoom and the picture point at the view's
 * centre; conversions between view and picture points go through that rectangle. The centre is
 * kept twice, as wanted and as the edges allow. A new view size or shape derives the second from
 * the first, while zooming at an anchor, panning and resetting set both alike.
 */
#include "ZoomView.h"

#include <algorithm>

void ZoomView::setViewSize(QSizeF view) {
    view_ = view;
    // Starts from wanted_, not centre_: a view that shrinks and grows back would otherwise keep
    // the centre the smaller size forced.
    centre_ = clamped(wanted_);
}

void ZoomView::setPictureShape(QSizeF picture) {
    if (picture.isEmpty())
        return;
    picture_ = picture;
    centre_ = clamped(wanted_);
}

void ZoomView::zoomAt(double zoom, QPointF anchor) {
    // Must come before zoom_ changes, as toPicture maps through the current rectangle. In an
    // 800x400 view of a 2:1 picture, going from 1x to 2x at (200, 200) keeps point (0.25, 0.5),
    // and the centre becomes 0.25 + 200/1600 = 0.375 across.
    const QPointF kept = toPicture(anchor);
    zoom_ = std::clamp(zoom, kMinZoom, kMaxZoom);
    const QSizeF size = fittedSize() * zoom_;
    if (size.isEmpty())
        return;
    const QPointF offset = anchor - QPointF(view_.width() / 2, view_.height() / 2);
    wanted_ = centre_ = clamped(
        QPointF(kept.x() - offset.x() / size.width(), kept.y() - offset.y() / size.height()));
}

void ZoomView::zoomOn(double zoom, QPointF centre) {
    zoom_ = std::clamp(zoom, kMinZoom, kMaxZoom);
    // Kept as asked: the view or the picture's shape may not be known yet.
    wanted_ = QPointF(std::clamp(centre.x(), 0.0, 1.0), std::clamp(centre.y(), 0.0, 1.0));
    centre_ = clamped(wanted_);
}

void ZoomView::panBy(QPointF delta) {
    const QSizeF size = fittedSize() * zoom_;
    if (size.isEmpty())
        return;
    // The clamped result is stored, so dragging past an edge builds up no excess to undo when the
    // drag turns back.
    wanted_ = centre_ =
        clamped(centre_ - QPointF(delta.x() / size.width(), delta.y() / size.height()));
}

void ZoomView::reset() {
    zoom_ = kMinZoom;
    wanted_ = centre_ = QPointF(0.5, 0.5);
}

QRectF ZoomView::pictureRect() const {
    const QSizeF size = fittedSize() * zoom_;
    return QRectF(QPointF(view_.width() / 2 - centre_.x() * size.width(),
                          view_.height() / 2 - centre_.y() * size.height()),
                  size);
}

QPointF ZoomView::toView(QPointF picture_point) const {
    const QRectF rect = pictureRect();
    return QPointF(rect.left() + picture_point.x() * rect.width(),
                   rect.top() + picture_point.y() * rect.height());
}

QPointF ZoomView::toPicture(QPointF view_point) const {
    const QRectF rect = pictureRect();
    if (rect.isEmpty())
        return QPointF(0.5, 0.5);
    return QPointF((view_point.x() - rect.left()) / rect.width(),
                   (view_point.y() - rect.top()) / rect.height());
}

QSizeF ZoomView::fittedSize() const {
    return picture_.scaled(view_, Qt::KeepAspectRatio);
}

QPointF ZoomView::clamped(QPointF centre) const {
    const QSizeF size = fittedSize() * zoom_;
    const auto clamp = [](double centre, double view, double picture) {
        // A picture no wider than the view is centred; going on would give std::clamp a lower
        // bound above its upper one. Otherwise a 1600 pixel picture in an 800 pixel view has half
        // = 0.25, so the centre stays within 0.25 to 0.75.
        if (picture <= view || picture <= 0.0)
            return 0.5;
        const double half = view / 2 / picture;
        return std::clamp(centre, half, 1.0 - half);
    };
    return QPointF(clamp(centre.x(), view_.width(), size.width()),
                   clamp(centre.y(), view_.height(), size.height()));
}
