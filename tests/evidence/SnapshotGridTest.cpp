// The grid picture of a snapshot: the decoded pictures, pixel for pixel, in tiles row by row.
#include "SnapshotGrid.h"

#include <gtest/gtest.h>

namespace {

QImage Solid(QSize size, QRgb colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

} // namespace

TEST(SnapshotGrid, TilesThePicturesRowByRowWithoutScalingThem) {
    const QRgb red = qRgb(255, 0, 0);
    const QRgb green = qRgb(0, 255, 0);
    const QRgb blue = qRgb(0, 0, 255);
    const QRgb black = qRgb(0, 0, 0);
    const QImage grid = SnapshotGrid::Compose(
        {Solid({352, 288}, red), Solid({176, 144}, green), Solid({640, 360}, blue)}, 2);
    ASSERT_EQ(grid.size(), QSize(1280, 720));
    const struct {
        QPoint at;
        QRgb colour;
    } cases[] = {
        // The first picture, centred in the first tile, black around it.
        {{144, 36}, red},
        {{144 + 351, 36 + 287}, red},
        {{143, 36}, black},
        {{144, 35}, black},
        // The second, a quarter of the tile, in the middle of the second.
        {{640 + 232, 108}, green},
        {{640 + 232 + 175, 108 + 143}, green},
        {{640 + 231, 108}, black},
        {{640 + 232 + 176, 108}, black},
        // The largest fills the first tile of the second row; the last tile stays black.
        {{0, 360}, blue},
        {{639, 719}, blue},
        {{640, 360}, black},
        {{1279, 719}, black},
    };
    for (const auto& c : cases)
        EXPECT_EQ(grid.pixel(c.at), c.colour) << c.at.x() << "," << c.at.y();
}

TEST(SnapshotGrid, FewerPicturesThanColumnsMakeOneShortRow) {
    const QImage grid = SnapshotGrid::Compose({Solid({100, 50}, qRgb(9, 9, 9))}, 4);
    EXPECT_EQ(grid.size(), QSize(100, 50));
    EXPECT_TRUE(SnapshotGrid::Compose({}, 4).isNull());
    EXPECT_TRUE(SnapshotGrid::Compose({QImage()}, 4).isNull());
    EXPECT_EQ(SnapshotGrid::Compose({Solid({10, 10}, 0), Solid({10, 10}, 0)}, 0).size(),
              QSize(10, 20));
}
