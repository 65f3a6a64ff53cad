/*
 * Sets up canvases and painters so that drawing code can work in logical pixels at whatever scale,
 * and saves the finished images.
 */
#include "ArtStyle.h"

#include <QTextStream>

namespace art {

QImage NewCanvas(QSize size, int scale) {
    QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so this must come before any painting.
    image.fill(Qt::transparent);
    return image;
}

void PreparePainter(QPainter& painter, int scale) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.scale(scale, scale);
}

bool SavePng(const QImage& image, const QString& path) {
    if (image.convertToFormat(QImage::Format_ARGB32).save(path, "PNG"))
        return true;
    QTextStream(stderr) << "artgen: cannot write " << path << '\n';
    return false;
}

} // namespace art
