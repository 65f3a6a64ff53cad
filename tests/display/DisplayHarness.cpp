#include "DisplayHarness.h"

#include <QCoreApplication>
#include <QMouseEvent>

namespace display_test {

void ConfigureLikeMainWindow(TPlayerDisplay& display) {
    display.resize(673, 110);
    display.SetButtonTop(3);
    display.SetTextTop(27);
    display.SetButton(0, 25, 41, 19, 3, 0, 0);
    display.SetButton(1, 85, 40, 30, 3, 1, 1);
    display.SetButton(2, 146, 41, 19, 3, 2, 2);
    display.SetButton(3, 190, 41, 19, 3, 4, 3);
    display.SetButton(4, 234, 41, 19, 3, 3, -1);
}

QImage Render(TPlayerDisplay& display, qreal device_pixel_ratio) {
    QImage image(display.size() * device_pixel_ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(device_pixel_ratio);
    image.fill(Qt::magenta);
    display.render(&image);
    return image;
}

QColor PixelAt(const QImage& image, int x, int y) {
    const qreal ratio = image.devicePixelRatio();
    return image.pixelColor(qFloor(x * ratio), qFloor(y * ratio));
}

EventLog::EventLog(TPlayerDisplay& display) {
    const auto record = [this](const char* what) {
        return [this, what](TPlayerDisplay*, int value) {
            events.push_back(std::string(what) + " " + std::to_string(value));
        };
    };
    QObject::connect(&display, &TPlayerDisplay::OnButtonPress, record("press"));
    QObject::connect(&display, &TPlayerDisplay::OnButtonRelease, record("release"));
    QObject::connect(&display, &TPlayerDisplay::OnButtonClick, record("click"));
    QObject::connect(&display, &TPlayerDisplay::OnMovePlayPos, record("seek"));
}

namespace {

void Send(TPlayerDisplay& display, QEvent::Type type, QPoint point, Qt::MouseButton button,
          Qt::MouseButtons held) {
    QMouseEvent event(type, QPointF(point), display.mapToGlobal(QPointF(point)), button, held,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&display, &event);
}

} // namespace

void Press(TPlayerDisplay& display, QPoint point, Qt::MouseButton button) {
    Send(display, QEvent::MouseButtonPress, point, button, button);
}

void Move(TPlayerDisplay& display, QPoint point, Qt::MouseButtons held) {
    Send(display, QEvent::MouseMove, point, Qt::NoButton, held);
}

void Release(TPlayerDisplay& display, QPoint point, Qt::MouseButton button) {
    Send(display, QEvent::MouseButtonRelease, point, button, Qt::NoButton);
}

void WriteSolidPng(const QString& folder, const QString& name, QSize size, const QColor& colour) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    image.save(folder + name, "PNG");
}

} // namespace display_test
