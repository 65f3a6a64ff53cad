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
    const Size sizes[] = {{"shrunk into a small cell", {168, 102}, {125, 102}},
                          {"enlarged", {673, 410}, {501, 410}},
                          {"at its own size", {352, 288}, {352, 288}}};
    for (const Colour& colour : colours) {
        const auto frame = flatFrame(352, 288, colour.y, colour.cb, colour.cr);
        ASSERT_TRUE(frame);
        for (const Size& size : sizes) {
            PictureConverter converter(1);
            const VideoPicturePtr picture = converter.convert(*frame, 0.0, size.display);
            const std::string what = std::string(colour.name) + ", " + size.name;
            ASSERT_TRUE(picture) << what;
            ASSERT_EQ(picture->image.size(), size.picture) << what;
            EXPECT_EQ(picture->fitted_to, size.display) << what;
            int worst = 0;
            for (int y = 0; y < picture->image.height(); ++y)
                for (int x = 0; x < picture->image.width(); ++x) {
                    const QRgb got = picture->image.pixel(x, y);
                    worst = std::max({worst, std::abs(qRed(got) - qRed(colour.rgb)),
                                      std::abs(qGreen(got) - qGreen(colour.rgb)),
                                      std::abs(qBlue(got) - qBlue(colour.rgb))});
                }
            EXPECT_LE(worst, 3) << what;
        }
    }
}

// A frame whose top-left quarter alone is light, turned as its display matrix asks: the light
// quarter ends where the turn takes that corner, and the picture has the turned shape, in a cell
// and at its own size.
TEST(PictureConverterTest, ATurnedFrameComesOutUprightInTheTurnedShape) {
    const auto frame = yuv420TestFrame(64, 48, [](int plane, int x, int y, int w, int h) {
        if (plane != 0)
            return std::uint8_t{128};
        return x < w / 2 && y < h / 2 ? std::uint8_t{235} : std::uint8_t{16};
    });
    ASSERT_TRUE(frame);
    struct Turn {
        int deg;
        QSize own;
        bool light_left, light_top; // where the light quarter lands
    };
    const Turn turns[] = {{0, {64, 48}, true, true},
                          {90, {48, 64}, false, true},
                          {180, {64, 48}, false, false},
                          {270, {48, 64}, true, false}};
    for (const Turn& turn : turns) {
        for (const QSize display : {QSize(), QSize(200, 100)}) {
            PictureConverter converter(1, turn.deg);
            const VideoPicturePtr picture = converter.convert(*frame, 0.0, display);
            const std::string what =
                std::to_string(turn.deg) + (display.isEmpty() ? "" : " fitted");
            ASSERT_TRUE(picture) << what;
            const QImage& image = picture->image;
            if (display.isEmpty())
                EXPECT_EQ(image.size(), turn.own) << what;
            else
                EXPECT_EQ(image.size(), turn.own.scaled(display, Qt::KeepAspectRatio)) << what;
            const int x = turn.light_left ? image.width() / 4 : image.width() * 3 / 4;
            const int y = turn.light_top ? image.height() / 4 : image.height() * 3 / 4;
            EXPECT_GT(qGray(image.pixel(x, y)), 200) << what;
            EXPECT_LT(qGray(image.pixel(image.width() - 1 - x, image.height() - 1 - y)), 40)
                << what;
        }
    }
}

} // namespace
