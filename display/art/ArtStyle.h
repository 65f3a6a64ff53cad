// Shared palette and drawing helpers of the artwork generator. Not thread-safe (QPainter).
#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QSize>
#include <QString>

namespace art {

// The strip's background, the look every image is designed against.
inline const QColor kPanel(64, 64, 64);
inline const QColor kAccent(74, 163, 236);
inline const QColor kAccentDeep(38, 104, 170);
inline const QColor kIcon(236, 236, 236);

// The three looks a button is drawn in.
enum class Look { Normal, Hover, Pressed };

// A transparent ARGB image of `size` logical pixels at `scale` device pixels per logical pixel,
// with a painter already scaled and antialiased.
QImage NewCanvas(QSize size, int scale);
void PreparePainter(QPainter& painter, int scale);

// Writes image as PNG; returns false (and says why on stderr) when it cannot.
bool SavePng(const QImage& image, const QString& path);

} // namespace art
