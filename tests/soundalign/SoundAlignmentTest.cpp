/*
 * Checks that the offset proposed for a channel has the right size and sign, and that no match is
 * claimed where the sound gives no ground for one. Both sides are synthesised: the same scene
 * heard from different starting times, with a different last argument to sceneSound for each
 * recording. A SoundAlignment is built from the reference and the largest lag to search, then
 * match() is called with a channel and can be called again with others. The tests look at the
 * verdict first and trust the offset only with a match.
 */
#include "SoundAlignment.h"

#include "SceneSound.h"

#include <gtest/gtest.h>
#include <ostream>
#include <vector>

namespace {

constexpr int kRate = SoundAlignment::kRate_hz;
constexpr double kLength_s = 20.0;
// Must exceed the largest offset in the table, 4.96 s. Even there, two recordings of 20 s still
// share about 15 s.
constexpr double kMaxLag_s = 8.0;

struct OffsetCase {
    fixture::SceneSpec::Kind kind;
    double offset_s; // when the channel's recording started, after the reference's
};

// GoogleTest prints the parameter of a failing case with this, as in "clicks started 0.48 s
// later". It has to be in the namespace of OffsetCase to be found.
void PrintTo(const OffsetCase& c, std::ostream* out) {
    *out << (c.kind == fixture::SceneSpec::Kind::Clicks ? "clicks" : "bursts") << " started "
         << c.offset_s << " s later";
}

class SoundAlignmentOffsets : public ::testing::TestWithParam<OffsetCase> {};

// A camera started s seconds after the reference must be shown s seconds later.
TEST_P(SoundAlignmentOffsets, ProposesWhenTheChannelStarted) {
    fixture::SceneSpec scene;
    scene.kind = GetParam().kind;
    const auto reference = fixture::sceneSound(scene, 0.0, kLength_s, kRate, 1);
    const auto channel = fixture::sceneSound(scene, GetParam().offset_s, kLength_s, kRate, 2);

    const SoundMatch match = SoundAlignment(reference, kMaxLag_s).match(channel);

    EXPECT_EQ(match.verdict, SoundMatch::Verdict::Matched);
    // The offset may be off by 10 ms at most, in either direction.
    EXPECT_NEAR(match.offset_s, GetParam().offset_s, 0.010);
    EXPECT_GE(match.confidence, SoundAlignment::kMinConfidence);
}

constexpr auto kClicks = fixture::SceneSpec::Kind::Clicks;
constexpr auto kBursts = fixture::SceneSpec::Kind::Bursts;
INSTANTIATE_TEST_SUITE_P(Table, SoundAlignmentOffsets,
                         ::testing::Values(OffsetCase{kClicks, 0.0}, OffsetCase{kClicks, 0.48},
                                           OffsetCase{kClicks, -1.2}, OffsetCase{kClicks, 3.04},
                                           OffsetCase{kClicks, 4.96}, OffsetCase{kClicks, -4.5},
                                           OffsetCase{kBursts, 0.0}, OffsetCase{kBursts, 0.48},
                                           OffsetCase{kBursts, -1.2}, OffsetCase{kBursts, 3.04},
                                           OffsetCase{kBursts, 4.96}, OffsetCase{kBursts, -4.5}));

// The sign taken straight from the samples: dropping the first 1.2 s of the reference is a
// camera started 1.2 s later (shown 1.2 s later), putting 1.2 s before it one started earlier.
TEST(SoundAlignment, ShowsALaterStartedChannelLaterAndAnEarlierOneEarlier) {
    const auto reference = fixture::sceneSound({}, 0.0, kLength_s, kRate, 1);
    const auto lead = static_cast<std::ptrdiff_t>(1.2 * kRate);
    const SoundAlignment alignment(reference, kMaxLag_s);

    // What the reference has at 1.2 s is now at the very beginning, so the channel must be moved
    // 1.2 s later to line up.
    const std::vector<float> started_later(reference.begin() + lead, reference.end());
    EXPECT_NEAR(alignment.match(started_later).offset_s, 1.2, 0.002);

    // The filler comes from 100 s into the scene, far from anything in the reference. As much is
    // cut from the end as was put in front, and what the reference has at 0 s now lies at 1.2 s,
    // hence the negative offset.
    std::vector<float> started_earlier = fixture::sceneSound({}, 100.0, 1.2, kRate, 3);
    started_earlier.insert(started_earlier.end(), reference.begin(), reference.end() - lead);
    EXPECT_NEAR(alignment.match(started_earlier).offset_s, -1.2, 0.002);
}

TEST(SoundAlignment, ASilentChannelHasNoSound) {
    const auto reference = fixture::sceneSound({}, 0.0, kLength_s, kRate, 1);
    // Tiny but not zero: a channel this faint must count as having no sound, just like the one
    // without samples below.
    const std::vector<float> silent(reference.size(), 1e-5f);

    EXPECT_EQ(SoundAlignment(reference, kMaxLag_s).match(silent).verdict,
              SoundMatch::Verdict::NoSound);
    EXPECT_EQ(SoundAlignment(reference, kMaxLag_s).match({}).verdict, SoundMatch::Verdict::NoSound);
}

TEST(SoundAlignment, UnrelatedSoundIsNoClearMatch) {
    const auto reference = fixture::sceneSound({}, 0.0, kLength_s, kRate, 1);
    fixture::SceneSpec other_scene;
    // Another seed gives clicks of the same kind at other moments, so similar sound alone must not
    // be enough for a match.
    other_scene.seed = 7;
    const SoundAlignment alignment(reference, kMaxLag_s);

    const auto other_clicks = fixture::sceneSound(other_scene, 0.0, kLength_s, kRate, 2);
    const SoundMatch clicks = alignment.match(other_clicks);
    EXPECT_EQ(clicks.verdict, SoundMatch::Verdict::NoClearMatch);
    // The counterpart of the check on matched channels, whose confidence is at least
    // kMinConfidence.
    EXPECT_LT(clicks.confidence, SoundAlignment::kMinConfidence);

    other_scene.noise_level = 0.2;
    other_scene.length_s = 0.0;
    other_scene.margin_s = 0.0;
    const auto noise = fixture::sceneSound(other_scene, 0.0, kLength_s, kRate, 2);
    EXPECT_EQ(alignment.match(noise).verdict, SoundMatch::Verdict::NoClearMatch);
}

TEST(SoundAlignment, NothingMatchesASilentReference) {
    const std::vector<float> silent(kLength_s * kRate, 0.0f);
    const auto channel = fixture::sceneSound({}, 0.0, kLength_s, kRate, 1);

    // The channel does have sound, so the verdict is not NoSound, which speaks of the channel and
    // not of the reference.
    EXPECT_EQ(SoundAlignment(silent, kMaxLag_s).match(channel).verdict,
              SoundMatch::Verdict::NoClearMatch);
}

// A lag beyond the one searched is not found by mistake elsewhere.
TEST(SoundAlignment, AnOffsetBeyondTheLargestLagIsNoClearMatch) {
    const auto reference = fixture::sceneSound({}, 0.0, kLength_s, kRate, 1);
    const auto channel = fixture::sceneSound({}, 3.0, kLength_s, kRate, 2);

    // The true offset of 3 s lies outside the 2 s searched. The same pair matches below with 4 s,
    // which shows that the limit alone made the difference.
    EXPECT_EQ(SoundAlignment(reference, 2.0).match(channel).verdict,
              SoundMatch::Verdict::NoClearMatch);
    EXPECT_NEAR(SoundAlignment(reference, 4.0).match(channel).offset_s, 3.0, 0.010);
}

} // namespace
