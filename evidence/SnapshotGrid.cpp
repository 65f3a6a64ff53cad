/*
 * Goes over the pictures twice: first to find the largest width and the largest height, which may
 * come from different pictures, then to paint each one into the tile its index gives.
 */
#include "SnapshotGrid.h"

#include <QPainter>
#include <algorithm>

QImage SnapshotGrid::Compose(const std::vector<QImage>& pictures, int columns) {
    QSize tile;
    for (const QImage& picture : pictures)
        tile = tile.expandedTo(picture.size());
    // Holds for an empty list and for one of null pictures alike.
    if (tile.isEmpty())
        return {};
    columns = std::max(columns, 1);
    const int count = static_cast<int>(pictures.size());
    // Rounds up: 5 pictures in 3 columns give (5 + 3 - 1) / 3 = 2 rows.
    const int rows = (count + columns - 1) / columns;
    QImage grid(tile.width() * std::min(columns, count), tile.height() * rows,
                QImage::Format_RGB32);
    grid.fill(Qt::black);
    QPainter painter(&grid);
    for (int i = 0; i < count; ++i) {
        const QImage& picture = pictures[static_cast<std::size_t>(i)];
        const QPoint corner(i % columns * tile.width(), i / columns * tile.height());
        // Evidence is never resampled: a smaller picture sits in the middle of its tile.
        painter.drawImage(corner + QPoint((tile.width() - picture.width()) / 2,
                                          (tile.height() - picture.height()) / 2),
                          picture);
    }
    return grid;
}
