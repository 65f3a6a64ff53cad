// A colour looks the same in a cell whatever the cell's size: shrinking (our own vector code),
// enlarging and converting at the frame's own size (swscale) agree, and the picture keeps the
// fitted size with every pixel of it converted.
#include "PictureConverter.h"

#include "FfmpegPtr.h"
#include "FixtureEncoding.h"
#include "Yuv420TestFrame.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace {

// Planes 0, 1 and 2 take y, cb and cr, the same value at every position.
ffmpeg::FramePtr flatFrame(int width, int height, int y, int cb, int cr) {
    const int values[3] = {y, cb, cr};
    return yuv420TestFrame(width, height, [&values](int plane, int, int, int, int) {
        return static_cast<std::uint8_t>(values[plane]);
    });
}

// The buffers of many pictures kept, as for stepping, are given back once released, whatever
// pictures were still held then.
TEST(PictureConverterTest, ReleasedBuffersHoldNoMemory) {
    const auto frame = flatFrame(352, 288, 126, 128, 128);
    ASSERT_TRUE(frame);
    PictureConverter converter(300);
    std::vector<VideoPicturePtr> kept;
    for (int i = 0; i < 200; ++i)
        kept.push_back(converter.convert(*frame, i * 0.04, QSize(168, 102)));
    ASSERT_NE(kept.back(), nullptr);
    EXPECT_GE(converter.bufferBytes(), std::size_t{200} * 125 * 102 * 4);
    kept.resize(10); // a few still on screen or queued
    EXPECT_TRUE(converter.releaseBuffers());
    EXPECT_EQ(converter.bufferBytes(), 0u);
    EXPECT_FALSE(converter.releaseBuffers()) << "nothing was left to release";
    kept.clear();
    EXPECT_EQ(converter.bufferBytes(), 0u);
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

// A flat frame of any planar YUV format: samples given at 8 bits, scaled up to the format's depth.
ffmpeg::FramePtr flatFrameOf(AVPixelFormat format, int width, int height, const double values[3]) {
    auto frame = ffmpeg::makeFrame();
    frame->format = format;
    frame->width = width;
    frame->height = height;
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        return nullptr;
    fixture::paintFlat(frame.get(), values[0], values[1], values[2]);
    return frame;
}

int worstDifference(const QImage& image, QRgb expected) {
    int worst = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb got = image.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(got) - qRed(expected)),
                              std::abs(qGreen(got) - qGreen(expected)),
                              std::abs(qBlue(got) - qBlue(expected))});
        }
    return worst;
}

// A grey card reads the same grey from 8, 10 and 12 bits, 4:2:0, 4:2:2 and 4:4:4, limited range
// and full range (yuvj, or any format flagged full range), in a small cell and at its own size.
TEST(PictureConverterTest, AGreyCardReadsTheSameGreyInEveryDepthSamplingAndRange) {
    const AVPixelFormat formats[] = {
        AV_PIX_FMT_YUV420P,     AV_PIX_FMT_YUV422P,     AV_PIX_FMT_YUV444P,
        AV_PIX_FMT_YUV420P10LE, AV_PIX_FMT_YUV422P10LE, AV_PIX_FMT_YUV444P10LE,
        AV_PIX_FMT_YUV420P12LE, AV_PIX_FMT_YUV422P12LE, AV_PIX_FMT_YUV444P12LE,
        AV_PIX_FMT_YUVJ420P,    AV_PIX_FMT_YUVJ422P,    AV_PIX_FMT_YUVJ444P};
    for (const int grey : {40, 200}) {
        for (const AVPixelFormat format : formats) {
            const bool yuvj = std::string(av_get_pix_fmt_name(format)).rfind("yuvj", 0) == 0;
            for (const bool full : {false, true}) {
                if (yuvj && !full)
                    continue;
                // The luma of that grey, at 8 bits.
                const double luma = full ? grey : 16.0 + 219.0 * grey / 255.0;
                const double values[3] = {luma, 128.0, 128.0};
                auto frame = flatFrameOf(format, 352, 288, values);
                ASSERT_TRUE(frame);
                if (full)
                    frame->color_range = AVCOL_RANGE_JPEG;
                else
                    frame->color_range = AVCOL_RANGE_MPEG;
                for (const QSize display : {QSize(168, 102), QSize()}) {
                    PictureConverter converter(1);
                    const VideoPicturePtr picture = converter.convert(*frame, 0.0, display);
                    const std::string what = std::string(av_get_pix_fmt_name(format)) +
                                             (full ? " full range" : " limited range") + " grey " +
                                             std::to_string(grey) +
                                             (display.isEmpty() ? " at its own size" : " shrunk");
                    ASSERT_TRUE(picture) << what;
                    EXPECT_LE(worstDifference(picture->image, qRgb(grey, grey, grey)), 3) << what;
                }
            }
        }
    }
}

// A colour is read by the matrix the frame says: red in BT.709 (HD) is red, as in BT.601 where
// the frame says none.
TEST(PictureConverterTest, AColourIsReadByTheMatrixTheFrameSays) {
    struct Case {
        AVColorSpace space;
        double y, cb, cr; // red in that matrix, limited range
    };
    const Case cases[] = {{AVCOL_SPC_BT709, 63, 102, 240}, {AVCOL_SPC_UNSPECIFIED, 81, 90, 240}};
    for (const Case& c : cases) {
        for (const AVPixelFormat format : {AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUV420P10LE}) {
            const double values[3] = {c.y, c.cb, c.cr};
            auto frame = flatFrameOf(format, 352, 288, values);
            ASSERT_TRUE(frame);
            frame->colorspace = c.space;
            for (const QSize display : {QSize(168, 102), QSize()}) {
                PictureConverter converter(1);
                const VideoPicturePtr picture = converter.convert(*frame, 0.0, display);
                ASSERT_TRUE(picture);
                EXPECT_LE(worstDifference(picture->image, qRgb(255, 0, 0)), 4)
                    << av_color_space_name(c.space) << " " << av_get_pix_fmt_name(format);
            }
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
