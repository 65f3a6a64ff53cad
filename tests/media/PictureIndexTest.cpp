// The pictures' own start times as the scan of a file's packets adds them: a step is known only
// where the scan has passed, lands picture by picture whatever the gaps, stops at both ends once
// the whole file is known, and a picture read twice or out of order keeps its place.
#include "PictureIndex.h"

#include "PlayerTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Pictures of a varying rate, known up to 0.5 s, or the whole file.
void fill(PictureIndex& index, bool finished) {
    index.add({0.12, 0.0, 0.04}, 0.1);
    index.add({0.34, 0.14, 0.3, 0.14}, 0.5);
    if (finished)
        index.finish();
}

struct StepCase {
    const char* name;
    bool finished;
    double position_s;
    int frames;
    bool known;
    std::optional<long> number; // where it lands; none past an end
};

class PictureIndexSteps : public testing::TestWithParam<StepCase> {};

TEST_P(PictureIndexSteps, Land) {
    const StepCase& c = GetParam();
    PictureIndex index;
    fill(index, c.finished);
    const stepping::StampedStep step = index.step(c.position_s, c.frames);
    ASSERT_EQ(step.known, c.known) << c.name;
    ASSERT_EQ(step.landing.has_value(), c.number.has_value()) << c.name;
    if (step.landing) {
        EXPECT_EQ(step.landing->number, *c.number) << c.name;
        EXPECT_EQ(step.landing->start_s, *index.startOf(*c.number)) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, PictureIndexSteps,
    testing::Values(
        StepCase{"forward over a long picture", false, 0.04, 1, true, 2},
        StepCase{"forward from within one", false, 0.1, 1, true, 2},
        StepCase{"back over a short one", false, 0.3, -1, true, 3},
        StepCase{"the same instant as a start", false, 0.1395, 1, true, 4},
        StepCase{"before the first picture", false, 0.0, -1, true, std::nullopt},
        StepCase{"two at a time", false, 0.0, 2, true, 2},
        StepCase{"to the last known", false, 0.3, 1, true, 5},
        StepCase{"past the last known, more to come", false, 0.34, 1, false, std::nullopt},
        StepCase{"from where the scan has not been", false, 0.6, -1, false, std::nullopt},
        StepCase{"past the last picture", true, 0.34, 1, true, std::nullopt},
        StepCase{"back from past the scan once done", true, 0.6, -1, true, 4}),
    [](const testing::TestParamInfo<StepCase>& info) {
        return playertest::caseName(info.param.name);
    });

TEST(PictureIndex, NumbersThePicturesInPresentationOrderOnceEach) {
    PictureIndex index;
    fill(index, false);
    EXPECT_EQ(index.size(), 6u) << "the picture read twice counts once";
    EXPECT_EQ(index.startOf(0), 0.0);
    EXPECT_EQ(index.startOf(3), 0.14);
    EXPECT_EQ(index.startOf(6), std::nullopt);
    EXPECT_EQ(index.startOf(-1), std::nullopt);
    EXPECT_FALSE(index.finished());
}

TEST(PictureIndex, KnowsNothingBeforeTheScanHasAddedAPicture) {
    PictureIndex index;
    EXPECT_FALSE(index.step(0.0, 1).known);
    index.finish();
    EXPECT_FALSE(index.step(0.0, 1).known) << "a file whose packets carry no stamps";
}

} // namespace
