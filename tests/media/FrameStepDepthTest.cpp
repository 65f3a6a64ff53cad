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
#include <memory>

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

// An engine paused on the case's frame after playing a second, its store of the size a grid's
// worth of cells leaves it: about 80 pictures of 176 x 144, a few seconds, whose stretch decoded
// around a first step reaches back past the key frame just before the position.
class PausedOnASmallStore : public testing::TestWithParam<DepthCase> {
protected:
    void SetUp() override {
        const QString path = playertest::fixturePath(
            "step_depth", playertest::silentQcif(kFps, 16.0, kKeyFrameEvery));
        ASSERT_FALSE(path.isEmpty());
        engine_ = std::make_unique<SteppedEngine>(path);
        SteppedEngine& t = *engine_;
        ASSERT_TRUE(waitFor([&] { return t.shown_serial.load() >= 0; })) << "the first picture";
        const int paused_at = GetParam().paused_at;
        ASSERT_TRUE(t.playAndPause(paused_at - kFps, paused_at, kFps));
        ASSERT_EQ(t.sink.frameIndex(), paused_at);
        ASSERT_EQ(t.engine.storedBytes(), 0u) << "nothing is kept while playing";
    }

    const std::list<PictureStore> other_cells_ = std::list<PictureStore>(63);
    std::unique_ptr<SteppedEngine> engine_;
};

class FirstStepBack : public PausedOnASmallStore {};
class SteppingBackFar : public PausedOnASmallStore {};

} // namespace

TEST_P(FirstStepBack, DecodesNoFurtherBackThanTheKeyFrameBeforeIt) {
    const DepthCase c = GetParam();
    SteppedEngine& t = *engine_;
    playertest::spin(50);
    const std::int64_t decoded_before = t.decoded();
    const int pictures_before = t.sink.pictures();

    const int wanted = c.paused_at - 1;
    ASSERT_EQ(t.stepTo(frameStart(wanted)), wanted);
    const int key_frame = wanted / kKeyFrameEvery * kKeyFrameEvery;
    // The job goes on decoding the stretch after the picture while the picture is on its way to
    // the screen, so the frames decoded by then are not the measure; the frames it decoded and
    // did not keep are. It keeps every frame from half the store's worth before the picture on
    // (a small store still holds all of them here), so those it did not keep lie between the
    // key frame it read from and the picture: read from the key frame before that one, they
    // would be a whole stretch between key frames more.
    const std::int64_t decoded = t.decoded_when_shown.load() - decoded_before;
    const auto stored = static_cast<std::int64_t>(t.stored_bytes_when_shown.load() /
                                                  t.sink.picture().sizeInBytes());
    EXPECT_LE(decoded - stored, wanted - key_frame)
        << "decoded from the key frame at " << key_frame << ": " << decoded << " decoded, "
        << stored << " kept";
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
    SteppedEngine& t = *engine_;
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
