/*
 * Holds one image that is either null or premultiplied ARGB32, because both places that assign it,
 * SetImage and SetData, pass it through WithAlpha. Loading from a path goes through SetData, and
 * Data encodes the held image back to PNG.
 */
#include "TPNGComponent.h"

#include <QBuffer>
#include <QFile>

namespace {

QImage WithAlpha(const QImage& image) {
    return image.isNull() ? QImage() : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

TPNGComponent::TPNGComponent(QObject* owner) : QObject(owner) {}

TPNGComponent::TPNGComponent(const QString& png_path, QObject* owner) : QObject(owner) {
    LoadFromFile(png_path);
}

void TPNGComponent::SetImage(const QImage& image) {
    image_ = WithAlpha(image);
}

QByteArray TPNGComponent::Data() const {
    QByteArray bytes;
    if (image_.isNull())
        return bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image_.save(&buffer, "PNG");
    return bytes;
}

bool TPNGComponent::SetData(const QByteArray& png) {
    QImage decoded;
    if (!decoded.loadFromData(png, "PNG"))
        return false;
    image_ = WithAlpha(decoded);
    return true;
}

// False when the file cannot be opened or decoded; the earlier image then stays.
bool TPNGComponent::LoadFromFile(const QString& png_path) {
    QFile file(png_path);
    return file.open(QIODevice::ReadOnly) && SetData(file.readAll());
}
