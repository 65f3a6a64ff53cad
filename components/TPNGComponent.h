// A non-visual holder of one PNG image with alpha, so that windows carry button artwork inside
// the program. Not thread-safe: UI thread only.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QString>

class TPNGComponent : public QObject {
    Q_OBJECT
    Q_PROPERTY(QImage Image READ Image WRITE SetImage)

public:
    explicit TPNGComponent(QObject* owner = nullptr);
    // Loads the image from a PNG file or a Qt resource path (":/..."); the image stays null when
    // that fails.
    TPNGComponent(const QString& png_path, QObject* owner);

    const QImage& Image() const { return image_; }
    // Keeps the image as premultiplied ARGB32 (a null image stays null); no one is notified.
    void SetImage(const QImage& image);

    // The image as the bytes of a complete PNG file.
    QByteArray Data() const;
    // Replaces the image with the PNG in `png`; false (and the image unchanged) when it is not one.
    bool SetData(const QByteArray& png);
    bool LoadFromFile(const QString& png_path);

private:
    QImage image_;
};
