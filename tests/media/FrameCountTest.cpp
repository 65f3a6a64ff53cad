// The frames of a channel, at their boundaries.
#include "FrameCount.h"

#include <gtest/gtest.h>

namespace {

struct TargetCase {
    double position_s;
    int frames;
    double rate_hz;
    double first_s; // where the channel's first picture lies
    double duration_s;
    std::optional<double> target_s;
};

class StepTargetTest : public ::testing::TestWithParam<TargetCase> {};

TEST_P(StepTargetTest, Lands) {
    const TargetCase& c = GetParam();
    const std::optional<double> target =
        stepping::stepTarget(c.position_s, c.frames, c.rate_hz, c.first_s, c.duration_s);
    ASSERT_EQ(target.has_value(), c.target_s.has_value());
    if (target) {
        EXPECT_NEAR(*target, *c.target_s, 1e-9);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Step, StepTargetTest,
    ::testing::Values(TargetCase{1.0, 1, 25.0, 0.0, 4.0, 1.04},
                      TargetCase{1.0, -1, 25.0, 0.0, 4.0, 0.96},
                      TargetCase{1.02, -1, 25.0, 0.0, 4.0, 0.96}, // within frame 25: back to 24
                      TargetCase{1.02, 1, 25.0, 0.0, 4.0, 1.04},
                      TargetCase{0.067, 1, 15.0, 0.0, 4.0, 2.0 / 15}, // a time stamp to the ms
                      TargetCase{0.0667, -1, 15.0, 0.0, 4.0, 0.0},
                      TargetCase{0.0, -1, 25.0, 0.0, 4.0, std::nullopt}, // the first frame
                      TargetCase{3.96, 1, 25.0, 0.0, 4.0, std::nullopt}, // the last frame
                      TargetCase{3.92, 1, 25.0, 0.0, 4.0, 3.96},
                      TargetCase{3.96, 1, 25.0, 0.0, 3.97, std::nullopt},
                      TargetCase{1.0, 1, 0.0, 0.0, 4.0, 1.04}, // no rate known: 25
                      // Pictures from 46 ms on: the frames start there, not on 0.
                      TargetCase{1.006, 1, 25.0, 0.046, 4.0, 1.046},
                      TargetCase{1.006, -1, 25.0, 0.046, 4.0, 0.966},
                      TargetCase{1.02, 1, 25.0, 0.046, 4.0, 1.046}, // within frame 24
                      TargetCase{0.0, 1, 25.0, 0.046, 4.0, 0.086},  // before the first picture
                      TargetCase{0.046, -1, 25.0, 0.046, 4.0, std::nullopt},
                      TargetCase{3.966, 1, 25.0, 0.046, 4.0, std::nullopt}, // the last frame
                      TargetCase{3.926, 1, 25.0, 0.046, 4.0, 3.966}));

struct FrameCase {
    double position_s;
    double rate_hz;
    double first_s;
    long frame;
};

class FrameAtTest : public ::testing::TestWithParam<FrameCase> {};

TEST_P(FrameAtTest, CountsFromTheFirstPicture) {
    const FrameCase& c = GetParam();
    EXPECT_EQ(stepping::frameAt(c.position_s, c.rate_hz, c.first_s), c.frame);
}

INSTANTIATE_TEST_SUITE_P(Step, FrameAtTest,
                         ::testing::Values(FrameCase{0.0, 25.0, 0.0, 0},
                                           FrameCase{1.0, 25.0, 0.0, 25},
                                           FrameCase{1.039, 25.0, 0.0, 25},
                                           FrameCase{1.0396, 25.0, 0.0, 26}, // the same instant
                                           FrameCase{0.0, 25.0, 0.046, 0},   // before the first
                                           FrameCase{0.046, 25.0, 0.046, 0},
                                           FrameCase{24.766, 25.0, 0.046, 618},
                                           FrameCase{24.8, 25.0, 0.046, 618},
                                           FrameCase{1.0, 0.0, 0.08, 23})); // no rate known: 25

} // namespace
