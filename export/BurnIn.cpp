/*
 * Draws the text into a grey image, copies that over the frame's luma at the bottom left and sets
 * the chroma under it to neutral. The constructor fixes font and padding from the picture height;
 * apply sizes the band from them for each text. Planes are changed in place, so their buffers must
 * be writable.
 */
#include "BurnIn.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstring>

namespace {

// Video levels: the band is black and the text white as a player shows them.
constexpr int kBandLuma = 16;
constexpr int kTextLuma = 235;
constexpr int kNeutralChroma = 128;
// The text is this fraction of the picture's height, and never smaller than kMinTextPx.
constexpr int kHeightsPerLine = 28;
constexpr int kMinTextPx = 12;

// Chroma has half the luma's resolution, so even sizes and offsets keep the band on whole chroma
// samples: 37 becomes 36.
int EvenDown(int value) {
    return value & ~1;
}

} // namespace

bool BurnIn::Available() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

BurnIn::BurnIn(int height_px) {
    // A height of 1080 gives 38 px text and 9 px padding; below 364 the text is 12 px.
    const int text_px = std::max(kMinTextPx, height_px / kHeightsPerLine);
    font_.setPixelSize(text_px);
    font_.setStyleHint(QFont::Monospace);
    padding_px_ = std::max(2, text_px / 4);
}

void BurnIn::apply(AVFrame& frame, const QString& text) const {
    const QFontMetrics metrics(font_);
    const int width =
        EvenDown(std::min(frame.width, metrics.horizontalAdvance(text) + 2 * padding_px_));
    const int height = EvenDown(std::min(frame.height, metrics.height() + 2 * padding_px_));
    if (width <= 0 || height <= 0)
        return;
    QImage band(width, height, QImage::Format_Grayscale8);
    band.fill(kBandLuma);
    QPainter painter(&band);
    painter.setFont(font_);
    painter.setPen(QColor(kTextLuma, kTextLuma, kTextLuma));
    painter.drawText(band.rect().adjusted(padding_px_, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                     text);
    painter.end();

    const int top = EvenDown(frame.height - height);
    // Row by row, because linesize may exceed the band's width.
    for (int y = 0; y < height; ++y)
        std::memcpy(frame.data[0] + static_cast<std::ptrdiff_t>(top + y) * frame.linesize[0],
                    band.constScanLine(y), static_cast<std::size_t>(width));
    for (int plane = 1; plane <= 2; ++plane)
        for (int y = top / 2; y < (top + height) / 2; ++y)
            std::memset(frame.data[plane] + static_cast<std::ptrdiff_t>(y) * frame.linesize[plane],
                        kNeutralChroma, static_cast<std::size_t>(width / 2));
}
