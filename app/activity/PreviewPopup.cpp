/*
 * Lays out a near-square grid of pictures with a line of time text below and paints it as a child
 * of the window. SetTiles() comes first: it fixes the number of tiles and the widget's size, which
 * SetPicture() checks against and PlaceAbove() positions by. The layout is worked out from the
 * number of pictures both when sizing and when painting, so the two agree.
 */
#include "PreviewPopup.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kBorder = 2;
constexpr int kTimeHeight = 14;
const QColor kFrame(24, 24, 24);
const QColor kTimeColour(240, 240, 240);

} // namespace

PreviewPopup::PreviewPopup(QWidget& window) : QWidget(&window) {
    setObjectName("ActivityPreview");
    // Mouse events pass through to the widgets below, so the popup can't interrupt the hover that
    // shows it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

int PreviewPopup::Columns() const {
    // 5 pictures give 3 columns. Without pictures it is still 1, as callers divide by it.
    return std::max(1, static_cast<int>(std::ceil(std::sqrt(double(Pictures.size())))));
}

QSize PreviewPopup::TileSize() const {
    if (Pictures.size() <= 1)
        return {kSingleWidth, kSingleHeight};
    // Up to 3 columns the tiles keep the full 160 x 120; 16 pictures in 4 columns get 120 x 90
    // each.
    const int width = std::min(kSingleWidth, kGridWidth / Columns());
    return {width, width * kSingleHeight / kSingleWidth};
}

void PreviewPopup::SetTiles(std::size_t tiles, const QString& time_text) {
    // Has to come first, because TileSize() and Columns() count the pictures.
    Pictures.resize(tiles);
    Time = time_text;
    const QSize tile = TileSize();
    const int columns = Columns();
    // Rounds up: 5 tiles in 3 columns take 2 rows, which makes the popup 484 x 258 with borders
    // and time.
    const int rows = static_cast<int>((tiles + columns - 1) / std::max(1, columns));
    resize(columns * tile.width() + 2 * kBorder,
           std::max(1, rows) * tile.height() + kTimeHeight + 2 * kBorder);
    update();
}

void PreviewPopup::SetPicture(std::size_t tile, PreviewReader::Picture picture) {
    if (tile >= Pictures.size())
        return;
    Pictures[tile] = std::move(picture);
    update();
}

void PreviewPopup::PlaceAbove(QPoint point) {
    const QWidget* window = parentWidget();
    // The inner max keeps the upper limit from falling below 0 when the popup is wider than the
    // window, which std::clamp doesn't allow. In an 800 pixel window, a popup 164 wide at x = 790
    // is moved from 708 to 636.
    const int left = std::clamp(point.x() - width() / 2, 0, std::max(0, window->width() - width()));
    // Too close to the window's top the popup stays at 0 and may cover the point.
    const int top = std::max(0, point.y() - height());
    move(left, top);
    raise();
    show();
}

void PreviewPopup::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), kFrame);
    const QSize tile = TileSize();
    const int columns = Columns();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (std::size_t i = 0; i < Pictures.size(); ++i) {
        const QRect box(kBorder + static_cast<int>(i % columns) * tile.width(),
                        kBorder + static_cast<int>(i / columns) * tile.height(), tile.width(),
                        tile.height());
        // One pixel is left free on each side, so the frame colour separates the tiles.
        painter.fillRect(box.adjusted(1, 1, -1, -1), Qt::black);
        const PreviewReader::Picture& picture = Pictures[i];
        if (!picture || picture->width <= 0 || picture->height <= 0)
            continue;
        // The image only refers to the pixels, which Pictures keeps alive while it is drawn. Rows
        // are read as 4 bytes a pixel without padding.
        const QImage image(reinterpret_cast<const uchar*>(picture->pixels.data()), picture->width,
                           picture->height, picture->width * 4, QImage::Format_RGB32);
        // A 160 x 90 picture in a 160 x 120 tile becomes 158 x 88, with black above and below.
        const QSize fitted = image.size().scaled(box.size() - QSize(2, 2), Qt::KeepAspectRatio);
        const QRect target(box.center().x() - fitted.width() / 2 + 1,
                           box.center().y() - fitted.height() / 2 + 1, fitted.width(),
                           fitted.height());
        painter.drawImage(target, image);
    }
    painter.setPen(kTimeColour);
    QFont font = painter.font();
    font.setPixelSize(11);
    painter.setFont(font);
    // Uses the strip that SetTiles() added below the tiles.
    painter.drawText(QRect(0, height() - kTimeHeight - kBorder, width(), kTimeHeight),
                     Qt::AlignCenter, Time);
}
