// The first step back after a pause, with nothing kept yet: its picture is decoded first, from
// the key frame before it and no further back, and shown before the stretch around it is
// decoded; the steps after it land on theirs.
#include "PictureStore.h"
#include "PlayerTestSupport.h"
#include "SteppedEngine.h"

#include <gtest/gtest.h>
#include <list>

namespace {

using playertest::waitFor;

constexpr int kFps = 25;
constexpr int kKeyFrameEvery = 100;

double frameStart(int frame) {
    return frame / static_cast<double>(kFps);
}

struct FirstStepCase {
    const char* name;
    int paused_at; // frame the player is paused on after playing
};

void PrintTo(const FirstStepCase& c, std::ostream* os) {
    *os << c.name;
}

class FirstStepBack : public testing::TestWithParam<FirstStepCase> {};

} // namespace

TEST_P(FirstStepBack, DecodesNoMoreThanTheKeyFramesStretchBeforeItAndShowsItsPictureFirst) {
    const FirstStepCase c = GetParam();
    fixture::WmvSpec spec;
    spec.width = 176;
    spec.height = 144;
    spec.fps = kFps;
    spec.duration_s = 12.0;
    spec.keyframe_interval_frames = kKeyFrameEvery;
    spec.audio = false;
    const QString path = playertest::fixturePath("first_step_back", spec);
    ASSERT_FALSE(path.isEmpty());
    // A grid's worth of cells share the budget: the stretch decoded around a first step reaches
    // back past the key frame just before the position.
    const std::list<PictureStore> other_cells(63);
    SteppedEngine t(path);
    ASSERT_TRUE(waitFor([&] { return t.shown_serial.load() >= 0; })) << "the first picture";
    const int played_from = c.paused_at - kFps;
    ASSERT_TRUE(t.seek(frameStart(played_from)));
    t.run();
    for (int frame = played_from + 1; frame <= c.paused_at; ++frame)
        ASSERT_TRUE(t.step(1.0 / kFps)) << "playing, frame " << frame;
    t.timeline->hold(t.clock->now());
    t.engine.timelineChanged();
    playertest::spin(50);
    const std::int64_t decoded_before = t.decoded();
    const int pictures_before = t.sink.pictures();

    const int wanted = c.paused_at - 1;
    ASSERT_EQ(t.stepTo(frameStart(wanted)), wanted);
    const int key_frame = wanted / kKeyFrameEvery * kKeyFrameEvery;
    // From the key frame to the wanted picture, and the one after it that ends it; a few more
    // may be decoded for the stretch around it before the picture is on screen.
    const std::int64_t stretch = wanted - key_frame + 2;
    EXPECT_LE(t.decoded_when_shown.load() - decoded_before, stretch + 8)
        << "decoded from the key frame at " << key_frame;
    EXPECT_EQ(t.sink.pictures(), pictures_before + 1) << "no other picture shown before it";

    // The stretch decoded around it then serves the next steps.
    for (int frame = wanted - 1; frame >= wanted - 8; --frame)
        ASSERT_EQ(t.stepTo(frameStart(frame)), frame);
}

INSTANTIATE_TEST_SUITE_P(FrameStep, FirstStepBack,
                         testing::Values(FirstStepCase{"JustAfterAKeyFrame", 204},
                                         FirstStepCase{"LateInAStretch", 290}),
                         [](const testing::TestParamInfo<FirstStepCase>& info) {
                             return std::string(info.param.name);
                         });
