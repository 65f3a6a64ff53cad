// Stepping back from a pause, on a store the budget of a large grid keeps small. The first step,
// with nothing kept yet, decodes from the key frame before its picture and no further back, and
// shows no other picture before its own. Every step shows the frame it
// names, past the stretch decoded at the first step, past the key frame, however many steps back:
// the stepping job that extends the kept pictures backwards is never held back by pictures kept
// ahead.
#include "PictureStore.h"
#include "PlayerTestSupport.h"
#include "SteppedEngine.h"

#include <gtest/gtest.h>
#include <list>

namespace {

using playertest::waitFor;

constexpr int kFps = 25;

double frameStart(int frame) {
    return frame / static_cast<double>(kFps);
}

constexpr int kKeyFrameEvery = 250;

struct DepthCase {
    const char* name;
    int paused_at; // frame the player is paused on after playing
    int steps_back;
};

void PrintTo(const DepthCase& c, std::ostream* os) {
    *os << c.name;
}

class FirstStepBack : public testing::TestWithParam<DepthCase> {};
class SteppingBackFar : public testing::TestWithParam<DepthCase> {};

} // namespace

TEST_P(FirstStepBack, DecodesNoFurtherBackThanTheKeyFrameBeforeIt) {
    const DepthCase c = GetParam();
    const QString path =
        playertest::fixturePath("step_depth", playertest::silentQcif(kFps, 16.0, kKeyFrameEvery));
    ASSERT_FALSE(path.isEmpty());
    // A grid's worth of cells share the budget: the stretch decoded around a first step reaches
    // back past the key frame just before the position.
    const std::list<PictureStore> other_cells(63);
    SteppedEngine t(path);
    ASSERT_TRUE(waitFor([&] { return t.shown_serial.load() >= 0; })) << "the first picture";
    ASSERT_TRUE(t.playAndPause(c.paused_at - kFps, c.paused_at, kFps));
    playertest::spin(50);
    const std::int64_t decoded_before = t.decoded();
    const int pictures_before = t.sink.pictures();

    const int wanted = c.paused_at - 1;
    ASSERT_EQ(t.stepTo(frameStart(wanted)), wanted);
    const int key_frame = wanted / kKeyFrameEvery * kKeyFrameEvery;
    // From the key frame to the wanted picture, and the one after it that ends it; a few more
    // may be decoded for the stretch after it before the picture is on screen.
    const std::int64_t stretch = wanted - key_frame + 2;
    EXPECT_LE(t.decoded_when_shown.load() - decoded_before, stretch + 8)
        << "decoded from the key frame at " << key_frame;
    EXPECT_EQ(t.sink.pictures(), pictures_before + 1) << "no other picture shown before it";

    // The stretch decoded around it then serves the next steps.
    for (int frame = wanted - 1; frame >= wanted - c.steps_back; --frame)
        ASSERT_EQ(t.stepTo(frameStart(frame)), frame);
}

INSTANTIATE_TEST_SUITE_P(FrameStep, FirstStepBack,
                         testing::Values(DepthCase{"JustAfterAKeyFrame", 254, 8},
                                         DepthCase{"LateInAStretch", 390, 8}),
                         [](const testing::TestParamInfo<DepthCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_P(SteppingBackFar, EveryStepShowsTheFrameItNames) {
    const DepthCase c = GetParam();
    const QString path =
        playertest::fixturePath("step_depth", playertest::silentQcif(kFps, 16.0, kKeyFrameEvery));
    ASSERT_FALSE(path.isEmpty());
    // The cells of a grid share the stores' budget: with so many others the engine's store
    // holds about 80 pictures of 176 x 144, a few seconds.
    const std::list<PictureStore> other_cells(63);
    SteppedEngine t(path);
    ASSERT_TRUE(waitFor([&] { return t.shown_serial.load() >= 0; })) << "the first picture";
    // Paused from play, as a user does before stepping back.
    ASSERT_TRUE(t.playAndPause(c.paused_at - kFps, c.paused_at, kFps));
    ASSERT_EQ(t.sink.frameIndex(), c.paused_at);
    ASSERT_EQ(t.engine.storedBytes(), 0u) << "nothing is kept while playing";

    for (int frame = c.paused_at - 1; frame >= c.paused_at - c.steps_back; --frame)
        ASSERT_EQ(t.stepTo(frameStart(frame)), frame)
            << (c.paused_at - frame) << " steps back from frame " << c.paused_at;
    EXPECT_LE(t.engine.storedBytes(), PictureStore::kTotalBudgetBytes / 64);
}

INSTANTIATE_TEST_SUITE_P(FrameStep, SteppingBackFar,
                         testing::Values(DepthCase{"SixtyFromAfterAKeyFrame", 280, 60},
                                         DepthCase{"PastTheKeyFrameBefore", 325, 150},
                                         DepthCase{"ThreeStoresDeep", 390, 260}),
                         [](const testing::TestParamInfo<DepthCase>& info) {
                             return std::string(info.param.name);
                         });
