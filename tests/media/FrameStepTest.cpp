// Stepping through frames on the engine: every step lands on its exact picture, in either
// direction, across key frames and at both ends; steps back are served from the pictures kept
// rather than decoded again from the key frame; a channel of another frame rate shows its picture
// at or before the step's instant.
#include "PlayerTestSupport.h"
#include "SteppedEngine.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

using playertest::waitFor;

double frameStart(int frame, int fps) {
    return frame / static_cast<double>(fps);
}

} // namespace

// From a seek's picture, steps back over the key frame before it and forward again, and at the
// first and the last frame.
TEST(FrameStep, EveryStepLandsOnItsPicture) {
    const fixture::WmvSpec spec = playertest::silentQcif(25, 4.0, 25);
    const QString path = playertest::fixturePath("step_both_ways", spec);
    ASSERT_FALSE(path.isEmpty());
    SteppedEngine t(path);
    ASSERT_TRUE(waitFor([&] { return t.shown_serial.load() >= 0; })) << "the first picture";
    ASSERT_TRUE(t.seek(frameStart(51, spec.fps)));
    ASSERT_EQ(t.sink.frameIndex(), 51);
    const std::vector<int> frames = {50, 49, 48, 47, 48, 49, 50, 51, 52, 51, 50, 49,
                                     2,  1,  0,  1,  0,  98, 99, 98, 99, 25, 24, 26};
    for (const int frame : frames)
        EXPECT_EQ(t.stepTo(frameStart(frame, spec.fps)), frame) << "step to frame " << frame;
}

// Holding the step-back key: every picture of a long stretch (a key frame every 4 s) comes in
// turn, none skipped, and the frames decoded stay near one per step rather than the dozens a
// decoding from the key frame for each step would take.
TEST(FrameStep, SteppingBackShowsEveryPictureWithoutDecodingFromTheKeyFrameEachTime) {
    const fixture::WmvSpec spec = playertest::silentQcif(25, 8.0, 100);
    const QString path = playertest::fixturePath("step_back_long_stretch", spec);
    ASSERT_FALSE(path.isEmpty());
    SteppedEngine t(path);
    ASSERT_TRUE(waitFor([&] { return t.shown_serial.load() >= 0; })) << "the first picture";
    ASSERT_TRUE(t.seek(frameStart(180, spec.fps)));
    playertest::spin(100);
    const std::int64_t before = t.decoded();
    int steps = 0;
    for (int frame = 179; frame >= 60; --frame, ++steps)
        ASSERT_EQ(t.stepTo(frameStart(frame, spec.fps)), frame) << "step back to " << frame;
    // Decoding from the key frame for every step would take about 50 frames a step here.
    EXPECT_LT(t.decoded() - before, 4 * steps);
    EXPECT_GT(t.engine.storedBytes(), 0u);
    // A seek (as playing again starts with) lets the kept pictures go.
    ASSERT_TRUE(t.seek(frameStart(60, spec.fps)));
    EXPECT_EQ(t.engine.storedBytes(), 0u);
}

// The step follows the frames of another channel (25 a second); one of 15 a second shows the
// picture at or before each step's instant.
TEST(FrameStep, AChannelOfAnotherRateShowsItsPictureAtOrBeforeTheInstant) {
    const fixture::WmvSpec spec = playertest::silentQcif(15, 3.0, 15);
    const QString path = playertest::fixturePath("step_other_rate", spec);
    ASSERT_FALSE(path.isEmpty());
    SteppedEngine t(path);
    ASSERT_TRUE(waitFor([&] { return t.shown_serial.load() >= 0; })) << "the first picture";
    ASSERT_TRUE(t.seek(1.0));
    const std::vector<int> main_frames = {24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 16, 17, 30, 31};
    for (const int main_frame : main_frames) {
        const double instant_s = frameStart(main_frame, 25);
        const int expected = static_cast<int>(std::floor(instant_s * spec.fps + 1e-6));
        EXPECT_EQ(t.stepTo(instant_s), expected) << "at " << instant_s << " s";
    }
}

// A player played on from a step runs on from the stepped picture: the pictures after it are
// decoded again rather than the picture standing still while the clock runs.
TEST(FrameStep, APlayerPlaysOnFromTheSteppedPicture) {
    const fixture::WmvSpec spec = playertest::silentQcif(25, 4.0, 25);
    const QString path = playertest::fixturePath("step_both_ways", spec);
    ASSERT_FALSE(path.isEmpty());
    playertest::TestPlayer t(QSize(176, 144));
    ASSERT_TRUE(t.open(path));
    t.player.setCurrentPosition(1.0);
    ASSERT_TRUE(t.waitForPictureIndex(25));
    t.player.stepTo(0.96);
    ASSERT_TRUE(t.waitForPictureIndex(24));
    t.player.stepTo(0.92);
    ASSERT_TRUE(t.waitForPictureIndex(23));
    t.player.play();
    EXPECT_TRUE(t.waitForPictureIndex(40)) << "still showing " << t.sink.frameIndex();
    EXPECT_LT(t.player.currentPosition(), 2.5);
}
