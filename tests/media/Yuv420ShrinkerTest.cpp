// Shrinking 4:2:0 frames: every output sample is the source interpolated at its centre (checked
// on planes that are linear in x and y, which bilinear interpolation reproduces exactly), nothing
// is written past a row's width rounded up to 16, and other frames are left to swscale.
#include "Yuv420Shrinker.h"

#include "FfmpegPtr.h"
#include "Yuv420TestFrame.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A plane rising (or falling) evenly from its first sample to its last, across and down.
struct Ramp {
    double base;
    double across;
    double down;
    double at(double x, double y, int width, int height) const {
        return base + across * x / std::max(1, width - 1) + down * y / std::max(1, height - 1);
    }
};

ffmpeg::FramePtr rampFrame(int width, int height, const Ramp (&ramps)[3]) {
    return yuv420TestFrame(width, height, [&ramps](int plane, int x, int y, int w, int h) {
        return static_cast<std::uint8_t>(std::lround(ramps[plane].at(x, y, w, h)));
    });
}

// Where output sample i of n lies in a source of length samples.
double centreOf(int i, int n, int length) {
    return std::clamp((i + 0.5) * length / n - 0.5, 0.0, length - 1.0);
}

constexpr std::uint8_t kUntouched = 0xa5;

// An output frame whose rows end at the width rounded up to 16, followed by 16 guard bytes.
struct GuardedFrame {
    GuardedFrame(int width, int height) {
        for (int plane = 0; plane < 3; ++plane) {
            const int plane_width = plane == 0 ? width : (width + 1) / 2;
            written[plane] = (plane_width + 15) / 16 * 16;
            rows[plane] = plane == 0 ? height : (height + 1) / 2;
            frame->linesize[plane] = written[plane] + 16;
            storage[plane].assign(static_cast<std::size_t>(frame->linesize[plane]) * rows[plane],
                                  kUntouched);
            frame->data[plane] = storage[plane].data();
        }
    }
    bool guardsIntact() const {
        for (int plane = 0; plane < 3; ++plane)
            for (int y = 0; y < rows[plane]; ++y)
                for (int x = written[plane]; x < frame->linesize[plane]; ++x)
                    if (storage[plane][static_cast<std::size_t>(y) * frame->linesize[plane] + x] !=
                        kUntouched)
                        return false;
        return true;
    }
    ffmpeg::FramePtr frame = ffmpeg::makeFrame();
    std::vector<std::uint8_t> storage[3];
    int written[3] = {};
    int rows[3] = {};
};

struct ShrinkCase {
    std::string name;
    QSize source;
    QSize size;
    Ramp ramps[3];
};

TEST(Yuv420ShrinkerTest, SamplesTheSourceAtEachOutputCentre) {
    const Ramp flat_luma{90, 0, 0}, flat_cb{60, 0, 0}, flat_cr{200, 0, 0};
    const Ramp luma{16, 150, 60}, cb{230, -180, 20}, cr{20, 100, 120};
    const ShrinkCase cases[] = {
        {"CIF into a 16-cell grid", {352, 288}, {125, 102}, {luma, cb, cr}},
        {"720p into a 4-cell grid", {1280, 720}, {336, 188}, {luma, cb, cr}},
        {"odd sizes", {351, 287}, {100, 51}, {luma, cb, cr}},
        {"height only", {352, 288}, {352, 100}, {luma, cb, cr}},
        {"same size", {64, 48}, {64, 48}, {luma, cb, cr}},
        {"smallest frame", {4, 4}, {1, 1}, {luma, cb, cr}},
        {"flat colour stays exact", {352, 288}, {125, 102}, {flat_luma, flat_cb, flat_cr}},
    };
    for (const ShrinkCase& c : cases) {
        const auto source = rampFrame(c.source.width(), c.source.height(), c.ramps);
        ASSERT_TRUE(source) << c.name;
        ASSERT_TRUE(Yuv420Shrinker::suits(*source, c.size)) << c.name;
        GuardedFrame out(c.size.width(), c.size.height());
        Yuv420Shrinker shrinker;
        shrinker.shrink(*source, c.size, *out.frame);

        double worst = 0.0;
        for (int plane = 0; plane < 3; ++plane) {
            const int source_width = plane == 0 ? c.source.width() : (c.source.width() + 1) / 2;
            const int source_height = plane == 0 ? c.source.height() : (c.source.height() + 1) / 2;
            const int width = plane == 0 ? c.size.width() : (c.size.width() + 1) / 2;
            const int height = plane == 0 ? c.size.height() : (c.size.height() + 1) / 2;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    // The source was rounded to whole values before shrinking.
                    const double expected = c.ramps[plane].at(centreOf(x, width, source_width),
                                                              centreOf(y, height, source_height),
                                                              source_width, source_height);
                    const int got = out.frame->data[plane][y * out.frame->linesize[plane] + x];
                    worst = std::max(worst, std::abs(got - expected));
                }
        }
        // Flat planes come out exact; ramps within the two roundings (source and result), plus
        // a hair for the weights' own rounding.
        const bool flat = c.ramps[0].across == 0 && c.ramps[0].down == 0;
        EXPECT_LE(worst, flat ? 0.0 : 1.01) << c.name;
        EXPECT_TRUE(out.guardsIntact()) << c.name;
    }
}

TEST(Yuv420ShrinkerTest, LeavesEverythingButShrinkingPlanar420ToSwscale) {
    struct Case {
        const char* name;
        AVPixelFormat format;
        QSize source;
        QSize size;
        bool suits;
    };
    const Case cases[] = {
        {"shrinking", AV_PIX_FMT_YUV420P, {352, 288}, {125, 102}, true},
        {"wider than the frame", AV_PIX_FMT_YUV420P, {352, 288}, {400, 200}, false},
        {"taller than the frame", AV_PIX_FMT_YUV420P, {352, 288}, {300, 300}, false},
        {"empty size", AV_PIX_FMT_YUV420P, {352, 288}, {0, 0}, false},
        {"frame too small to interpolate", AV_PIX_FMT_YUV420P, {3, 3}, {1, 1}, false},
        {"4:2:2", AV_PIX_FMT_YUV422P, {352, 288}, {125, 102}, false},
        {"packed RGB", AV_PIX_FMT_RGB24, {352, 288}, {125, 102}, false},
    };
    for (const Case& c : cases) {
        AVFrame frame{};
        frame.format = c.format;
        frame.width = c.source.width();
        frame.height = c.source.height();
#if defined(__SSE2__)
        EXPECT_EQ(Yuv420Shrinker::suits(frame, c.size), c.suits) << c.name;
#else
        EXPECT_FALSE(Yuv420Shrinker::suits(frame, c.size)) << c.name;
#endif
    }
}

} // namespace
