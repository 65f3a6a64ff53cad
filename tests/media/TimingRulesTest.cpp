// The timing decisions of the engine at their exact boundaries.
#include "TimingRules.h"

#include <gtest/gtest.h>

using namespace timing;

namespace {

constexpr double kInstant = kSameInstantSeconds;
// Just beyond what counts as the same instant, well above double rounding at these magnitudes.
constexpr double kBeyond = kSameInstantSeconds + 1e-6;

} // namespace

TEST(TimingRules, SeekLandsOnTheFrameAtOrBeforeItsTarget) {
    struct Case {
        double frame_s;
        double target_s;
        bool have_remembered;
        std::optional<double> next_packet_s;
        SeekStep expected;
    };
    const Case cases[] = {
        {1.96, 2.0, false, {}, SeekStep::Remember},          // before the target
        {2.0, 2.0, true, {}, SeekStep::Remember},            // exactly the target: that frame
        {2.0 + kInstant, 2.0, true, {}, SeekStep::Remember}, // the same instant, as ASF times it
        {2.0 + kBeyond, 2.0, true, {}, SeekStep::ShowRemembered},
        {2.04, 2.0, true, {}, SeekStep::ShowRemembered},
        {2.04, 2.0, false, {}, SeekStep::ShowThis}, // the target lies before every frame decoded
        {0.0, 0.0, false, {}, SeekStep::Remember},
        // The next packet past the target proves this frame the last one at or before it.
        {2.0, 2.0, true, 2.04, SeekStep::ShowThis},
        {1.96, 2.0, false, 2.0 + kBeyond, SeekStep::ShowThis},
        // The next packet may still be the target's own frame.
        {1.96, 2.0, true, 2.0, SeekStep::Remember},
        {1.96, 2.0, true, 2.0 + kInstant, SeekStep::Remember},
        // Past the target, the next packet changes nothing.
        {2.04, 2.0, true, 2.08, SeekStep::ShowRemembered},
        {2.04, 2.0, false, 2.08, SeekStep::ShowThis},
    };
    for (const Case& c : cases)
        EXPECT_EQ(seekStep(c.frame_s, c.target_s, c.have_remembered, c.next_packet_s), c.expected)
            << c.frame_s << " for " << c.target_s << ", next packet "
            << c.next_packet_s.value_or(-1.0);
}

TEST(TimingRules, FrameTooLateIsDroppedBeforeConversionOnlyWhilePicturesAreShown) {
    struct Case {
        double late_s;
        double frame_duration_s;
        double since_shown_s;
        bool dropped;
    };
    const Case cases[] = {
        {-0.5, 0.04, 0.0, false},  // still ahead
        {0.04, 0.04, 0.0, false},  // exactly a frame late: still shown
        {0.0401, 0.04, 0.0, true}, // later than a frame
        {0.02, 0.01, 0.0, false},  // short frames: the latency allowance counts
        {0.0201, 0.01, 0.0, true},
        {1.0, 0.04, kMaxPictureGapSeconds - 0.001, true},
        {1.0, 0.04, kMaxPictureGapSeconds, false}, // nothing shown for too long: show this one
    };
    for (const Case& c : cases)
        EXPECT_EQ(dropBeforeConverting(c.late_s, c.frame_duration_s, c.since_shown_s), c.dropped)
            << c.late_s << " late, frames of " << c.frame_duration_s << ", shown "
            << c.since_shown_s << " ago";
}

TEST(TimingRules, HeadOfTheQueueIsDueByTheEndOfThePass) {
    const MasterClock::TimePoint soon = MasterClock::now();
    const auto at = [soon](double seconds) { return MasterClock::after(soon, seconds); };
    using When = HeadDue::When;
    struct Case {
        const char* name;
        bool immediate;
        double position_s;
        std::optional<MasterClock::TimePoint> due_at;
        double held_s;
        HeadDue expected;
    };
    const Case cases[] = {
        {"seek picture", true, 9.0, at(5.0), 0.0, {When::Now, {}}},
        {"due before the pass ends", false, 1.0, at(-0.1), 0.0, {When::Now, {}}},
        {"due as the pass ends", false, 1.0, soon, 0.0, {When::Now, {}}},
        {"due after the pass",
         false,
         1.0,
         soon + MasterClock::Clock::duration(1),
         0.0,
         {When::Later, soon + MasterClock::Clock::duration(1)}},
        {"held at it", false, 1.0, std::nullopt, 1.0, {When::Now, {}}},
        {"held an instant before it", false, 1.0 + kInstant, std::nullopt, 1.0, {When::Now, {}}},
        {"held before it", false, 1.0 + kBeyond, std::nullopt, 1.0, {When::Held, {}}},
        {"seek picture while held", true, 3.0, std::nullopt, 1.0, {When::Now, {}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(headDue(c.immediate, c.position_s, c.due_at, c.held_s, soon), c.expected)
            << c.name;
}

TEST(TimingRules, PresenterSkipsAPictureOnlyWhenTheNextOfItsSeekIsDueToo) {
    const HeadDue now{HeadDue::When::Now, {}};
    const HeadDue later{HeadDue::When::Later, MasterClock::now()};
    const HeadDue held{HeadDue::When::Held, {}};
    EXPECT_TRUE(skipToCatchUp(false, true, now));
    EXPECT_FALSE(skipToCatchUp(false, true, later));
    EXPECT_FALSE(skipToCatchUp(false, true, held));
    EXPECT_FALSE(skipToCatchUp(false, false, now)) << "the next one belongs to a newer seek";
    EXPECT_FALSE(skipToCatchUp(true, true, now)) << "a seek's picture is always shown";
}

TEST(TimingRules, WhileMutedOnlySoundFromJustBeforeThePictureOnIsKept) {
    struct Case {
        std::optional<double> start_s;
        std::optional<double> next_start_s;
        bool dropped;
    };
    // The picture is at 5.0; the decoder's lead-in starts at 4.75.
    const Case cases[] = {
        {4.6, 4.7, true},           // the next one starts before the lead-in
        {4.7, 4.75, true},          // the next one starts at the lead-in
        {4.7, 4.79, false},         // this one covers the lead-in
        {4.95, 5.04, false},        // covers the picture
        {5.2, 5.29, false},         // still to come
        {4.0, std::nullopt, false}, // the last one read: it may cover the picture
        {std::nullopt, 5.5, true},  // cannot be placed
    };
    ASSERT_DOUBLE_EQ(5.0 - kMutedSoundLeadInSeconds, 4.75);
    for (const Case& c : cases)
        EXPECT_EQ(mutedSoundPassed(c.start_s, c.next_start_s, 5.0), c.dropped)
            << c.start_s.value_or(-1) << " then " << c.next_start_s.value_or(-1);
}

TEST(TimingRules, SoundEndingBeforeASeekTargetIsNotPlayed) {
    EXPECT_TRUE(soundBeforeTarget(1.0, 0.09, 1.1));
    EXPECT_FALSE(soundBeforeTarget(1.0, 0.1, 1.1)) << "ending at the target";
    EXPECT_FALSE(soundBeforeTarget(1.05, 0.1, 1.1)) << "across the target";
}

TEST(TimingRules, EndComesAfterInputTheLastPictureAndTheTimeline) {
    struct Case {
        bool input_ended;
        bool last_picture_shown;
        double position_s;
        bool ended;
    };
    const Case cases[] = {
        {true, true, 2.0, true},   {true, true, 2.5, true},   {true, true, 1.999, false},
        {true, false, 2.5, false}, {false, true, 2.5, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(endReached(c.input_ended, c.last_picture_shown, c.position_s, 2.0), c.ended)
            << c.input_ended << c.last_picture_shown << " at " << c.position_s;
}
