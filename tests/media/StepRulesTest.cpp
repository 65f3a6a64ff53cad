// The pure rules of stepping through frames, at their boundaries.
#include "StepRules.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

using Job = PlaybackControls::Job;
// Infinity stands for the media's end: as a picture's end it makes the last picture cover whatever
// follows, as until_s it leaves a fill without a stop, and as reached_s it says the job has read
// everything.
constexpr double kForever = std::numeric_limits<double>::infinity();

struct CoversCase {
    double start_s;
    // Empty is not the same as kForever: while the end is unknown the picture covers just the
    // instant of its start, give or take a rounding error.
    std::optional<double> end_s;
    double position_s;
    bool covers;
};

class CoversTest : public ::testing::TestWithParam<CoversCase> {};

TEST_P(CoversTest, Decides) {
    const CoversCase& c = GetParam();
    EXPECT_EQ(stepping::covers(c.start_s, c.end_s, c.position_s), c.covers);
}

INSTANTIATE_TEST_SUITE_P(
    Step, CoversTest,
    ::testing::Values(CoversCase{1.0, 1.04, 1.0, true},            // its own start
                      CoversCase{1.0, std::nullopt, 1.0004, true}, // the same instant
                      CoversCase{1.0, std::nullopt, 1.01, false},  // its end not known yet
                      CoversCase{1.0, 1.067, 1.04, true},          // another rate's instant within
                      CoversCase{1.0, 1.04, 1.04, false},          // the next picture's start
                      CoversCase{1.0, 1.04, 0.99, false},          // before it
                      CoversCase{9.96, kForever, 12.0, true}));    // the last one, to the end

struct JobCase {
    const char* name;
    // The cases of a missing picture set the capacity alone; the others give the stored range in
    // seconds and the pictures held before and after the position.
    stepping::Coverage coverage;
    double position_s;
    std::optional<Job> current;
    // Empty means that no new job is wanted and the current one, if there is one, carries on.
    std::optional<Job> expected;
    // Tells whether a job on the way can still deliver a missing picture. For 2.0 s and kBack,
    // 1.96 keeps the job, while 2.04 is past the picture and 3.0 is the job's own end, so both
    // replace it. Empty means no picture has come out yet.
    std::optional<double> reached_s; // where the current job has decoded to
};

class NextJobTest : public ::testing::TestWithParam<JobCase> {};

TEST_P(NextJobTest, Decides) {
    const JobCase& c = GetParam();
    EXPECT_EQ(stepping::nextJob(c.coverage, c.position_s, 0.04, c.current, c.reached_s), c.expected)
        << c.name;
}

// A store of 100 pictures of 0.04 s: half is 2 s, a quarter 25 pictures.
const Job kPlay{.kind = Job::Kind::Play, .seek_s = 5.0};
// A missing picture: decoded from the key frame before it, stored from store_from_s on.
Job missing(double position_s, double store_from_s) {
    // Storing starts half a store before the picture, 5.0 - 2.0 = 3.0 s, but not before 0: for 0.5
    // s it starts at 0.0. A job for 5.0 s does not serve 4.96 s although it stores from 3.0 s,
    // because the key frame it decodes from may lie after 4.96 s.
    return Job{
        .kind = Job::Kind::Fill, .seek_s = position_s, .from_s = store_from_s, .until_s = kForever};
}
const Job kForward{.kind = Job::Kind::Fill, .seek_s = 3.0, .from_s = 3.0, .until_s = kForever};
// Half a store, 2 s, ending at 3.0 s where the stored range of the later cases begins, so it joins
// on without a gap.
const Job kBack{.kind = Job::Kind::Fill, .seek_s = 1.0, .from_s = 1.0, .until_s = 3.0};

// With 24 pictures before 3.96 s, one under the quarter of 25, kBack is wanted; with 40 on either
// side nothing is. With 20 ahead of 6.2 s a fill starts at the range's end, 7.0 s. A range that
// begins at 0.0 or ends at kForever has nothing more to fetch on that side, so even 0 pictures
// before or 20 after start no job.
INSTANTIATE_TEST_SUITE_P(
    Step, NextJobTest,
    ::testing::Values(
        JobCase{"missing: decoded from the key frame before it",
                {.capacity = 100},
                5.0,
                kPlay,
                missing(5.0, 3.0),
                std::nullopt},
        JobCase{"missing near the start",
                {.capacity = 100},
                0.5,
                std::nullopt,
                missing(0.5, 0.0),
                std::nullopt},
        JobCase{
            "missing, but on the way", {.capacity = 100}, 2.0, kBack, std::nullopt, std::nullopt},
        JobCase{"missing, the job on the way not there yet",
                {.capacity = 100},
                2.0,
                kBack,
                std::nullopt,
                1.96},
        JobCase{"missing, the job on the way went past it",
                {.capacity = 100},
                2.0,
                kBack,
                missing(2.0, 0.0),
                2.04},
        JobCase{"missing, the job on the way stored all it is to",
                {.capacity = 100},
                2.0,
                kBack,
                missing(2.0, 0.0),
                3.0},
        JobCase{"missing, the job on the way read to the media's end",
                {.capacity = 100},
                4.0,
                kForward,
                missing(4.0, 2.0),
                kForever},
        JobCase{"missing, the job on the way not at the media's end yet",
                {.capacity = 100},
                4.0,
                kForward,
                std::nullopt,
                3.96},
        JobCase{"missing, the job on the way reads from after it, no picture yet",
                {.capacity = 100},
                4.96,
                missing(5.0, 3.0),
                missing(4.96, 2.96),
                std::nullopt},
        JobCase{"missing, a job elsewhere",
                {.capacity = 100},
                0.5,
                kBack,
                missing(0.5, 0.0),
                std::nullopt},
        JobCase{"plenty either way",
                {true, 3.0, 7.0, 40, 40, 100},
                4.6,
                kForward,
                std::nullopt,
                std::nullopt},
        JobCase{"running out backwards",
                {true, 3.0, 7.0, 24, 70, 100},
                3.96,
                kForward,
                kBack,
                std::nullopt},
        JobCase{"already filling backwards",
                {true, 3.0, 7.0, 10, 70, 100},
                3.4,
                kBack,
                std::nullopt,
                std::nullopt},
        JobCase{"at the media's start",
                {true, 0.0, 4.0, 0, 99, 100},
                0.0,
                kForward,
                std::nullopt,
                std::nullopt},
        JobCase{"running out forwards",
                {true, 3.0, 7.0, 80, 20, 100},
                6.2,
                kBack,
                Job{.kind = Job::Kind::Fill, .seek_s = 7.0, .from_s = 7.0, .until_s = kForever},
                std::nullopt},
        JobCase{"already filling forwards",
                {true, 3.0, 7.0, 80, 20, 100},
                6.2,
                kForward,
                std::nullopt,
                std::nullopt},
        JobCase{"at the media's end",
                {true, 3.0, kForever, 80, 20, 100},
                6.2,
                kBack,
                std::nullopt,
                std::nullopt}));

} // namespace
