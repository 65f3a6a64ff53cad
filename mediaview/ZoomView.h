// The zoom and pan of a picture shown letterboxed in a view: where the picture lies in the view
// at a zoom of 1x to 8x, a point of the picture kept under the cursor while zooming, and panning
// that never leaves a gap the picture could cover. Points of the picture are fractions of its
// width and height (0..1). A plain value; not thread-safe.
#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

class ZoomView {
public:
    static constexpr double kMinZoom = 1.0;
    static constexpr double kMaxZoom = 8.0;

    // The view's size and the picture's shape (any size of its aspect).
    void setViewSize(QSizeF view);
    void setPictureShape(QSizeF picture);

    double zoom() const { return zoom_; }
    bool zoomed() const { return zoom_ > kMinZoom; }
    // Sets the zoom (clamped to 1x..8x) keeping the point of the picture under `anchor`, a
    // point of the view, where it is as far as the view's edges allow.
    void zoomAt(double zoom, QPointF anchor);
    // Sets the zoom (clamped) with `centre`, a point of the picture, at the view's centre, as far
    // as the view's edges allow: how a zoom that was kept is shown again.
    void zoomOn(double zoom, QPointF centre);
    // The point of the picture at the view's centre.
    QPointF centre() const { return centre_; }
    // Moves the picture by `delta` view pixels, as far as it covers the view.
    void panBy(QPointF delta);
    void reset();

    // Where the whole picture lies in the view, pixels.
    QRectF pictureRect() const;
    // A point of the picture to a point of the view, and back.
    QPointF toView(QPointF picture_point) const;
    QPointF toPicture(QPointF view_point) const;

private:
    // The picture letterboxed in the view at 1x.
    QSizeF fittedSize() const;
    // The centre nearest to `centre` at which the picture covers the view, or the middle where it
    // cannot.
    QPointF clamped(QPointF centre) const;

    QSizeF view_;
    QSizeF picture_{1.0, 1.0};
    double zoom_ = kMinZoom;
    QPointF centre_{0.5, 0.5}; // the point of the picture at the view's centre
    // The centre last chosen: a view or picture of another size is centred as near it as it can.
    QPointF wanted_{0.5, 0.5};
};
