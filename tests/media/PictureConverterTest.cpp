// A colour looks the same in a cell whatever the cell's size: shrinking (our own vector code),
// enlarging and converting at the frame's own size (swscale) agree, and the picture keeps the
// fitted size with every pixel of it converted.
#include "PictureConverter.h"

#include "FfmpegPtr.h"
#include "Yuv420TestFrame.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace {

// Planes 0, 1 and 2 take y, cb and cr, the same value at every position.
ffmpeg::FramePtr flatFrame(int width, int height, int y, int cb, int cr) {
    const int values[3] = {y, cb, cr};
    return yuv420TestFrame(width, height, [&values](int plane, int, int, int, int) {
        return static_cast<std::uint8_t>(values[plane]);
    });
}

TEST(PictureConverterTest, ColoursAgreeWhetherShrunkEnlargedOrAtFullSize) {
    struct Colour {
        const char* name;
        int y, cb, cr; // limited-range BT.601
        QRgb rgb;
    };
    // Red worked through: 1.164 * (81 - 16) + 1.596 * (240 - 128) is about 254, and green and blue
    // come out near 0.
    const Colour colours[] = {{"red", 81, 90, 240, qRgb(255, 0, 0)},
                              {"green", 145, 54, 34, qRgb(0, 255, 0)},
                              {"blue", 41, 240, 110, qRgb(0, 0, 255)},
                              {"grey", 126, 128, 128, qRgb(128, 128, 128)},
                              {"black", 16, 128, 128, qRgb(0, 0, 0)}};
    struct Size {
        const char* name;
        QSize display;
        QSize picture;
    };
    // The picture keeps the frame's 352:288 shape inside the display: a height of 102 gives 102 *
    // 352 / 288 = 124.7, so 125 wide, and 410 gives 501.
    const Size sizes[] = {{"shrunk into a small cell", {168, 102}, {125, 102}},
                          {"enlarged", {673, 410}, {501, 410}},
                          {"at its own size", {352, 288}, {352, 288}}};
    for (const Colour& colour : colours) {
        const auto frame = flatFrame(352, 288, colour.y, colour.cb, colour.cr);
        ASSERT_TRUE(frame);
        for (const Size& size : sizes) {
            // A new converter for each size, so nothing set up for the previous one can carry
            // over.
            PictureConverter converter(1);
            const VideoPicturePtr picture = converter.convert(*frame, 0.0, size.display);
            const std::string what = std::string(colour.name) + ", " + size.name;
            ASSERT_TRUE(picture) << what;
            ASSERT_EQ(picture->image.size(), size.picture) << what;
            // Records the size asked for, not the picture's own: 168x102 for a picture of 125x102.
            EXPECT_EQ(picture->fitted_to, size.display) << what;
            // The largest error of a single channel over all pixels. The frame is flat, so one
            // unconverted pixel at an edge is enough to fail, where an average would hide it.
            int worst = 0;
            for (int y = 0; y < picture->image.height(); ++y)
                for (int x = 0; x < picture->image.width(); ++x) {
                    const QRgb got = picture->image.pixel(x, y);
                    worst = std::max({worst, std::abs(qRed(got) - qRed(colour.rgb)),
                                      std::abs(qGreen(got) - qGreen(colour.rgb)),
                                      std::abs(qBlue(got) - qBlue(colour.rgb))});
                }
            // Three steps of 255 leave room for the rounding in each path.
            EXPECT_LE(worst, 3) << what;
        }
    }
}

} // namespace
