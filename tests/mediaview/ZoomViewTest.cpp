// The zoom and pan maths of a cell: where the picture lies, the point kept under the cursor and
// the pan kept inside the picture.
#include "ZoomView.h"

#include <gtest/gtest.h>

namespace {

struct ZoomCase {
    QSizeF view;
    QSizeF picture;
    double zoom;
    QPointF anchor;
    QRectF expected;
};

const ZoomCase kZooms[] = {
    // 1x: letterboxed and centred, wherever the cursor is.
    {{200, 100}, {4, 3}, 1.0, {10, 10}, {33.333, 0, 133.333, 100}},
    // 2x toward the centre: the middle of the picture stays at the middle of the view.
    {{160, 120}, {4, 3}, 2.0, {80, 60}, {-80, -60, 320, 240}},
    // 4x toward the top-left corner: the corner stays put.
    {{160, 120}, {4, 3}, 4.0, {0, 0}, {0, 0, 640, 480}},
    // 4x toward a point: that point of the picture (a quarter in) stays under the cursor.
    {{160, 120}, {4, 3}, 4.0, {40, 30}, {-120, -90, 640, 480}},
    // Toward the bottom-right corner: the picture's corner meets the view's.
    {{160, 120}, {4, 3}, 2.0, {160, 120}, {-160, -120, 320, 240}},
    // Zooms beyond the bounds are held at 1x and 8x.
    {{160, 120}, {4, 3}, 20.0, {80, 60}, {-560, -420, 1280, 960}},
    {{160, 120}, {4, 3}, 0.5, {0, 0}, {0, 0, 160, 120}},
    // A wide view: at 2x the picture is still narrower than the view and stays centred across.
    {{400, 100}, {4, 3}, 2.0, {0, 50}, {66.667, -50, 266.667, 200}},
};

void expectNear(const QRectF& actual, const QRectF& expected) {
    EXPECT_NEAR(actual.left(), expected.left(), 0.01);
    EXPECT_NEAR(actual.top(), expected.top(), 0.01);
    EXPECT_NEAR(actual.width(), expected.width(), 0.01);
    EXPECT_NEAR(actual.height(), expected.height(), 0.01);
}

TEST(ZoomView, ZoomsTowardTheCursorInsideTheBounds) {
    for (const ZoomCase& c : kZooms) {
        SCOPED_TRACE(testing::Message()
                     << "zoom " << c.zoom << " at " << c.anchor.x() << "," << c.anchor.y());
        ZoomView view;
        view.setViewSize(c.view);
        view.setPictureShape(c.picture);
        view.zoomAt(c.zoom, c.anchor);
        expectNear(view.pictureRect(), c.expected);
    }
}

struct PanCase {
    QPointF delta;
    QRectF expected;
};

// From 2x at the centre of a 160 x 120 view: the picture (320 x 240) at -80,-60.
const PanCase kPans[] = {
    {{10, -20}, {-70, -80, 320, 240}},
    // Never so far that the view shows past the picture's edge.
    {{500, 0}, {0, -60, 320, 240}},
    {{0, -500}, {-80, -120, 320, 240}},
};

TEST(ZoomView, PansNoFurtherThanThePictureReaches) {
    for (const PanCase& c : kPans) {
        ZoomView view;
        view.setViewSize({160, 120});
        view.setPictureShape({4, 3});
        view.zoomAt(2.0, {80, 60});
        view.panBy(c.delta);
        expectNear(view.pictureRect(), c.expected);
    }
}

TEST(ZoomView, PointsOfThePictureMapToTheViewAndBack) {
    ZoomView view;
    view.setViewSize({160, 120});
    view.setPictureShape({4, 3});
    view.zoomAt(4.0, {40, 30});
    for (const QPointF point : {QPointF(0.25, 0.25), QPointF(0.5, 0.1), QPointF(0.3, 0.4)}) {
        const QPointF back = view.toPicture(view.toView(point));
        EXPECT_NEAR(back.x(), point.x(), 1e-9);
        EXPECT_NEAR(back.y(), point.y(), 1e-9);
    }
    EXPECT_EQ(view.toView({0.25, 0.25}), QPointF(40, 30));
}

TEST(ZoomView, ResetShowsTheWholePictureAgain) {
    ZoomView view;
    view.setViewSize({160, 120});
    view.setPictureShape({4, 3});
    view.zoomAt(8.0, {0, 0});
    view.reset();
    EXPECT_FALSE(view.zoomed());
    expectNear(view.pictureRect(), {0, 0, 160, 120});
}

// A zoom kept as its factor and centre is shown again on the same part of the picture, held
// inside the picture where the view is of another size.
TEST(ZoomView, AKeptZoomIsShownAgainOnItsCentre) {
    const struct {
        QSizeF view;
        double zoom;
        QPointF centre;
        QRectF expected;
    } cases[] = {
        {{160, 120}, 4.0, {0.25, 0.25}, {-80, -60, 640, 480}},
        {{160, 120}, 2.0, {0.0, 1.0}, {0, -120, 320, 240}}, // a corner: as far as the edges allow
        {{160, 120}, 12.0, {0.5, 0.5}, {-560, -420, 1280, 960}},
    };
    for (const auto& c : cases) {
        ZoomView view;
        view.setViewSize(c.view);
        view.setPictureShape({4, 3});
        view.zoomOn(c.zoom, c.centre);
        expectNear(view.pictureRect(), c.expected);
    }
    ZoomView first;
    first.setViewSize({160, 120});
    first.setPictureShape({4, 3});
    first.zoomAt(4.0, {40, 30});
    ZoomView again;
    again.setViewSize({160, 120});
    again.setPictureShape({4, 3});
    again.zoomOn(first.zoom(), first.centre());
    expectNear(again.pictureRect(), first.pictureRect());
    // Shown again before the view's size and the picture's shape are known (a cell whose first
    // picture has not come yet), it is centred as kept once they are.
    ZoomView early;
    early.zoomOn(first.zoom(), first.centre());
    early.setViewSize({160, 120});
    early.setPictureShape({4, 3});
    expectNear(early.pictureRect(), first.pictureRect());
}
} // namespace
