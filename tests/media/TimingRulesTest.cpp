// The timing decisions of the engine at their exact boundaries.
#include "TimingRules.h"

#include <algorithm>
#include <cmath>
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

TEST(TimingRules, FramesNothingReferencesAreLeftOutOnlyWhereTheyCannotBeAWantedPicture) {
    struct Case {
        const char* what;
        double frame_s;
        bool key_frame;
        double target_s;
        std::optional<double> latest_sent_s; // at or before the target
        bool skippable;
    };
    const Case cases[] = {
        {"a B-frame before the target, its later reference at the target sent", 1.04, false, 1.2,
         1.2, true},
        {"a B-frame before the target, a later one before it sent", 1.04, false, 1.2, 1.08, true},
        {"the last frame before the target: nothing sent lies between", 1.16, false, 1.2, 1.12,
         false},
        {"a frame sent at its own instant", 1.16, false, 1.2, 1.16 + kSameInstantSeconds, false},
        {"nothing sent at or before the target yet", 1.04, false, 1.2, std::nullopt, false},
        {"a reference frame: a key frame", 1.0, true, 1.2, 1.2, false},
        {"a gap before the target: the frame covers it", 0.5, false, 2.0, 0.4, false},
        {"at the target itself", 1.2, false, 1.2, 1.2, false},
        {"within the same instant as the target", 1.2 - kSameInstantSeconds, false, 1.2, 1.2,
         false},
        {"past the target", 1.24, false, 1.2, 1.2, false},
        {"in the range a stepping job stores, from its target on", 3.04, false, 3.0, 3.0, false},
        {"before the range a stepping job stores", 2.96, false, 3.0, 3.0, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(skippableBeforeTarget(c.frame_s, c.key_frame, c.target_s, c.latest_sent_s),
                  c.skippable)
            << c.what;
}

TEST(TimingRules, FrameTooLateIsDroppedBeforeConversionOnlyWhilePicturesAreShown) {
    struct Case {
        double late_s;
        double frame_duration_s; // on the clock, as at normal speed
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

TEST(TimingRules, AboveNormalSpeedOnlyThePicturesOnTheSlotsOfMediaTimeAreShown) {
    struct Case {
        double position_s;
        double frame_duration_s;
        double rate;
        bool kept;
    };
    const Case cases[] = {
        {0.04, 0.04, 1.0, true}, // up to normal speed, every frame
        {0.04, 0.04, 0.5, true},
        {0.04, 0.04, 0.125, true},
        // Twice as fast: slots of 0.08 s from 0 on.
        {0.0, 0.04, 2.0, true},
        {0.04, 0.04, 2.0, false},
        {0.08, 0.04, 2.0, true},
        {0.12, 0.04, 2.0, false},
        {0.04 + kInstant / 2, 0.04, 2.0, false}, // ends within the same instant as the slot begins
        {0.04 + kBeyond, 0.04, 2.0, true},       // the slot begins during it
        {0.08 + kInstant / 2, 0.04, 2.0, true},  // starts within the same instant as the slot
        {0.08 + kBeyond, 0.04, 2.0, false},      // starts after the slot began
        // Four and eight times: slots of 0.16 s and 0.32 s.
        {0.16, 0.04, 4.0, true},
        {0.2, 0.04, 4.0, false},
        {0.28, 0.04, 4.0, false},
        {0.32, 0.04, 4.0, true},
        {0.32, 0.04, 8.0, true},
        {0.36, 0.04, 8.0, false},
        {0.60, 0.04, 8.0, false},
        {0.64, 0.04, 8.0, true},
        // 15 frames a second, twice as fast: a frame is shown when a slot begins during it.
        {0.0, 1.0 / 15, 2.0, true},
        {1.0 / 15, 1.0 / 15, 2.0, true},
        {4.0 / 15, 1.0 / 15, 2.0, true},
        {5.0 / 15, 1.0 / 15, 2.0, false},
        {6.0 / 15, 1.0 / 15, 2.0, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keptAtSpeed(c.position_s, c.frame_duration_s, c.rate), c.kept)
            << c.position_s << " s, frames of " << c.frame_duration_s << " s, at " << c.rate;
}

TEST(TimingRules, AboveNormalSpeedAtMostTheMostPicturesPerSecondAreShown) {
    // Ten seconds of 25 and 15 frames a second, stamped to the millisecond as ASF does.
    for (const double fps : {25.0, 15.0}) {
        for (const double rate : {2.0, 4.0, 8.0}) {
            int kept = 0;
            for (int frame = 0; frame < 10 * fps; ++frame)
                kept += keptAtSpeed(std::round(frame * 1000.0 / fps) / 1000.0, 1.0 / fps, rate);
            const double clock_s = 10.0 / rate;
            EXPECT_LE(kept, kMostPicturesPerSecond * clock_s + 1) << fps << " fps at " << rate;
            EXPECT_GE(kept, std::min(fps * rate, kMostPicturesPerSecond) * clock_s - 1)
                << fps << " fps at " << rate;
        }
    }
}

TEST(TimingRules, APictureAtASpeedLastsItsShareOfTheClock) {
    struct Case {
        double frame_duration_s;
        double rate;
        double picture_s;
    };
    const Case cases[] = {
        {0.04, 1.0, 0.04}, {1.0 / 30, 1.0, 1.0 / 30}, {0.04, 0.5, 0.08},     {0.04, 0.125, 0.32},
        {0.04, 2.0, 0.04}, {0.04, 8.0, 0.04},         {1.0 / 15, 2.0, 0.04}, {0.2, 2.0, 0.1},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(pictureClock_s(c.frame_duration_s, c.rate), c.picture_s, 1e-12)
            << "frames of " << c.frame_duration_s << " s at " << c.rate;
}

TEST(TimingRules, ADecoderFallenBehindSkipsToAKeyFrameOnlyAboveNormalSpeed) {
    EXPECT_FALSE(skipToKeyFrame(10.0, 1.0)) << "at normal speed every frame is decoded";
    EXPECT_FALSE(skipToKeyFrame(10.0, 0.25));
    EXPECT_FALSE(skipToKeyFrame(kFallenBehindSeconds, 8.0));
    EXPECT_TRUE(skipToKeyFrame(kFallenBehindSeconds + 0.001, 8.0));
    EXPECT_TRUE(skipToKeyFrame(1.0, 2.0));
    EXPECT_FALSE(skipToKeyFrame(-1.0, 8.0)) << "ahead of the clock";
}

TEST(TimingRules, SoundPlaysFromAQuarterToFourTimesNormalSpeed) {
    struct Case {
        double rate;
        bool plays;
    };
    const Case cases[] = {{0.125, false}, {0.24, false}, {0.25, true},  {0.5, true}, {1.0, true},
                          {2.0, true},    {4.0, true},   {4.01, false}, {8.0, false}};
    for (const Case& c : cases)
        EXPECT_EQ(soundPlaysAt(c.rate), c.plays) << c.rate;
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
