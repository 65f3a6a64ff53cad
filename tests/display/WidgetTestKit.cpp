/*
 * Feeds widgets synthetic mouse input and captures what they paint. Perform turns a recorded step
 * into an event; presses, moves and releases go through Send, while enter and leave events are
 * built in place. They are delivered synchronously, so the widget has handled a step when the call
 * returns. Render and PixelAt then read the result in widget coordinates, and WriteSolidPng
 * supplies image files for tests.
 */
#include "WidgetTestKit.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QMouseEvent>

namespace widget_test {
namespace {

void Send(QWidget& widget, QEvent::Type type, QPoint point, Qt::MouseButton button,
          Qt::MouseButtons held) {
    QMouseEvent event(type, QPointF(point), widget.mapToGlobal(QPointF(point)), button, held,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &event);
}

} // namespace

void Press(QWidget& widget, QPoint point, Qt::MouseButton button) {
    Send(widget, QEvent::MouseButtonPress, point, button, button);
}

void Move(QWidget& widget, QPoint point, Qt::MouseButtons held) {
    Send(widget, QEvent::MouseMove, point, Qt::NoButton, held);
}

void Release(QWidget& widget, QPoint point, Qt::MouseButton button) {
    // As in Qt's own release events, the released button no longer counts as held.
    Send(widget, QEvent::MouseButtonRelease, point, button, Qt::NoButton);
}

void Perform(QWidget& widget, const MouseStep& step) {
    switch (step.kind) {
    case MouseStep::Press:
        Press(widget, step.point, step.button);
        break;
    case MouseStep::Move:
        // A move has no button of its own, so the step's button is passed as the one held down.
        Move(widget, step.point, step.button);
        break;
    case MouseStep::Release:
        Release(widget, step.point, step.button);
        break;
    case MouseStep::Leave: {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&widget, &leave);
        break;
    }
    case MouseStep::Enter: {
        QEnterEvent enter(QPointF(step.point), QPointF(widget.mapToGlobal(step.point)),
                          QPointF(widget.mapToGlobal(step.point)));
        QCoreApplication::sendEvent(&widget, &enter);
        break;
    }
    }
}

QImage Render(QWidget& widget, qreal device_pixel_ratio) {
    QImage image(widget.size() * device_pixel_ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(device_pixel_ratio);
    // Magenta stands out wherever the widget leaves a pixel unpainted.
    image.fill(Qt::magenta);
    widget.render(&image);
    return image;
}

QColor PixelAt(const QImage& image, int x, int y) {
    const qreal ratio = image.devicePixelRatio();
    // At ratio 2, point (313, 84) reads device pixel (626, 168), the upper left of its four.
    return image.pixelColor(qFloor(x * ratio), qFloor(y * ratio));
}

void WriteSolidPng(const QString& folder, const QString& name, QSize size, const QColor& colour) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    image.save(folder + name, "PNG");
}

} // namespace widget_test
