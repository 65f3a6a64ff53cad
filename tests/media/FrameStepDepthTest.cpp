// Stepping back far from a pause, on a store the budget of a large grid keeps small: every step
// shows the frame it names, past the half store decoded at the first step, past the key frame,
// however many steps back, and the stepping job that extends the kept pictures backwards is never
// held back by pictures kept ahead.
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

struct DepthCase {
    const char* name;
    int paused_at; // frame the player is paused on after playing
    int steps_back;
};

void PrintTo(const DepthCase& c, std::ostream* os) {
    *os << c.name;
}

class SteppingBackFar : public testing::TestWithParam<DepthCase> {};

} // namespace

TEST_P(SteppingBackFar, EveryStepShowsTheFrameItNames) {
    const DepthCase c = GetParam();
    fixture::WmvSpec spec;
    spec.width = 176;
    spec.height = 144;
    spec.fps = kFps;
    spec.duration_s = 16.0;
    spec.keyframe_interval_frames = 250;
    spec.audio = false;
    const QString path = playertest::fixturePath("step_depth", spec);
    ASSERT_FALSE(path.isEmpty());
    // The cells of a grid share the stores' budget: with so many others the engine's store
    // holds about 80 pictures of 176 x 144, a few seconds.
    const std::list<PictureStore> other_cells(63);
    SteppedEngine t(path);
    ASSERT_TRUE(waitFor([&] { return t.shown_serial.load() >= 0; })) << "the first picture";
    // Paused from play, as a user does before stepping back.
    const int played_from = c.paused_at - kFps;
    ASSERT_TRUE(t.seek(frameStart(played_from)));
    t.run();
    for (int frame = played_from + 1; frame <= c.paused_at; ++frame)
        ASSERT_TRUE(t.step(1.0 / kFps)) << "playing, frame " << frame;
    t.timeline->hold(t.clock->now());
    t.engine.timelineChanged();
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
