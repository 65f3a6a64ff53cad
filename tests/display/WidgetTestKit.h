// Synthetic mouse input delivered straight to a widget, off-screen rendering and pixel probes,
// for widget tests. UI thread only.
#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QString>
#include <QWidget>

namespace widget_test {

void Press(QWidget& widget, QPoint point, Qt::MouseButton button = Qt::LeftButton);
void Move(QWidget& widget, QPoint point, Qt::MouseButtons held = Qt::NoButton);
void Release(QWidget& widget, QPoint point, Qt::MouseButton button = Qt::LeftButton);

// One step of a scripted mouse sequence.
struct MouseStep {
    enum Kind { Press, Move, Release, Leave, Enter } kind;
    QPoint point{};
    // The button pressed or released, or the buttons held during a move.
    Qt::MouseButton button = Qt::LeftButton;
};

void Perform(QWidget& widget, const MouseStep& step);

// Paints the widget into an image with `device_pixel_ratio` device pixels per logical pixel.
QImage Render(QWidget& widget, qreal device_pixel_ratio = 1.0);

// The colour of a logical pixel of a rendered image.
QColor PixelAt(const QImage& image, int x, int y);

// Writes a PNG of one colour (alpha included) as folder + name.
void WriteSolidPng(const QString& folder, const QString& name, QSize size, const QColor& colour);

} // namespace widget_test
