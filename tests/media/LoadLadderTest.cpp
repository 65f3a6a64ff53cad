#include "LoadLadder.h"

#include "DecodeLoad.h"
#include "TimingRules.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// Feeds the ladder windows of pictures, a share of them late, and reads the level after each.
struct Ladder {
    LoadLadder ladder;
    MasterClock::TimePoint now = MasterClock::now();

    // Half a second of 100 pictures, late_share of them late_s late, ending with a decision.
    int window(double late_share, double late_s = 0.2) {
        const int late = static_cast<int>(late_share * 100.0 + 0.5);
        for (int i = 0; i < 100; ++i) {
            ladder.noteDecoded(i < late ? late_s : -0.3, now);
            now = MasterClock::after(now, LoadLadder::kWindowSeconds / 100.0);
        }
        now = MasterClock::after(now, 0.001);
        ladder.decide(now);
        return ladder.level();
    }
    int windows(int count, double late_share, double late_s = 0.2) {
        for (int i = 0; i < count - 1; ++i)
            window(late_share, late_s);
        return window(late_share, late_s);
    }
};

} // namespace

TEST(LoadLadder, ClimbsARungAtATimeOnceTheLastChangeHadTimeToTakeEffect) {
    Ladder t;
    EXPECT_EQ(t.window(0.1), 0) << "a few late pictures are no overload";
    EXPECT_EQ(t.window(0.5), 1);
    EXPECT_EQ(t.window(0.5), 1) << "half a second after a climb it is still settling";
    EXPECT_EQ(t.window(0.5), 2);
    EXPECT_EQ(t.windows(20, 1.0), LoadLadder::kTopLevel) << "and never past the top";
}

// Players that keep up decode ever further ahead while others stay late: the late ones decide.
TEST(LoadLadder, PlayersRunningAheadHideNoneThatStayLate) {
    LoadLadder ladder;
    MasterClock::TimePoint now = MasterClock::now();
    std::vector<int> levels;
    for (int window = 0; window < 4; ++window) {
        for (int i = 0; i < 100; ++i) {
            ladder.noteDecoded(i % 2 ? 0.3 : -1.0 - window, now);
            now = MasterClock::after(now, LoadLadder::kWindowSeconds / 50.0);
        }
        ladder.decide(now);
        levels.push_back(ladder.level());
    }
    EXPECT_EQ(levels, (std::vector<int>{1, 2, 3, 4})) << "a second a window: a rung each";
}

TEST(LoadLadder, PicturesFarTooLateClimbStraightToKeyFramesOnly) {
    Ladder t;
    EXPECT_EQ(t.window(1.0, 0.4), 1);
    EXPECT_EQ(t.windows(2, 1.0, 0.4), 2) << "late, not far behind: a rung at a time";
    EXPECT_EQ(t.windows(2, 1.0, 2.0), LoadLadder::kTopLevel);
}

TEST(LoadLadder, PicturesGrowingLateFastClimbStraightToKeyFramesOnly) {
    struct Case {
        double growth_per_window_s; // of the pictures' lateness, windows of half a second
        int level;                  // after three windows
    };
    for (const Case c : {Case{0.0, 2}, Case{0.1, 2}, Case{0.25, LoadLadder::kTopLevel}}) {
        Ladder t;
        double late_s = 0.1;
        for (int i = 0; i < 3; ++i, late_s += c.growth_per_window_s)
            t.window(1.0, late_s);
        EXPECT_EQ(t.ladder.level(), c.level) << c.growth_per_window_s << " s a window";
    }
}

TEST(LoadLadder, PlayersCatchingUpOnTheRungTheyAreOnClimbNoHigher) {
    Ladder t;
    EXPECT_EQ(t.window(1.0, 0.45), 1);
    EXPECT_EQ(t.window(1.0, 0.4), 1);
    EXPECT_EQ(t.window(1.0, 0.3), 1) << "the backlog shrinks";
    EXPECT_EQ(t.window(1.0, 0.2), 1);
    EXPECT_EQ(t.window(1.0, 0.2), 2) << "it stopped shrinking";
}

TEST(LoadLadder, DescendsAfterACalmThatDoublesWhenTheDescentRelapses) {
    Ladder t;
    t.windows(4, 0.5);
    ASSERT_EQ(t.ladder.level(), 2);
    const int calm_windows =
        static_cast<int>(LoadLadder::kFirstCalmSeconds / LoadLadder::kWindowSeconds);
    EXPECT_EQ(t.windows(calm_windows, 0.0), 2) << "not before the calm has lasted";
    EXPECT_EQ(t.window(0.0), 1);
    EXPECT_EQ(t.window(0.01), 1) << "a window with a rare late picture is calm";
    EXPECT_EQ(t.window(0.05), 1) << "one with more breaks the calm but climbs no rung";
    EXPECT_EQ(t.window(0.5), 2) << "the descent relapsed";
    // The calm needed now is twice as long.
    EXPECT_EQ(t.windows(calm_windows + 1, 0.0), 2);
    EXPECT_EQ(t.windows(calm_windows, 0.0), 1);
}

// A change that takes effect later (a descent waits for what the players queued) is judged from
// then: nothing is decided before, and a climb soon after it counts as a relapse.
TEST(LoadLadder, AChangeIsJudgedFromWhenItTakesEffect) {
    Ladder t;
    t.windows(2, 0.5);
    ASSERT_EQ(t.ladder.level(), 1);
    const int calm_windows =
        static_cast<int>(LoadLadder::kFirstCalmSeconds / LoadLadder::kWindowSeconds);
    ASSERT_EQ(t.windows(calm_windows + 1, 0.0), 0);
    t.ladder.tookEffectAt(MasterClock::after(t.now, 20.0));
    EXPECT_EQ(t.windows(30, 1.0), 0) << "still to take effect: nothing is decided";
    EXPECT_EQ(t.windows(12, 1.0), 1) << "in effect: the relapse climbs";
    EXPECT_EQ(t.windows(calm_windows + 1, 0.0), 1) << "and the next calm must last twice as long";
    EXPECT_EQ(t.windows(calm_windows, 0.0), 0);
}

TEST(LoadLadder, RungsGetCheaperStepByStep) {
    const std::vector<LoadLadder::Rung> expected = {
        {false, 1, false}, {true, 1, false}, {true, 2, false},
        {true, 4, false},  {true, 8, false}, {false, 8, true},
    };
    for (int level = 0; level <= LoadLadder::kTopLevel; ++level)
        EXPECT_EQ(LoadLadder::rung(level), expected[level]) << level;
    EXPECT_EQ(LoadLadder::rung(LoadLadder::kTopLevel + 3), expected.back());
}

// Every player of a grid reads one schedule on the clock: a climb takes effect a moment after it
// is decided, a descent only once the pictures queued at the coarser rung are shown.
TEST(DecodeLoad, ChangesTakeEffectOnTheClockAfterTheirLead) {
    DecodeLoad load;
    constexpr double kFrame_s = 0.04;
    MasterClock::TimePoint now = MasterClock::now();
    // Pictures late_s late, a frame's time apart, until the latest level is `level` (at most a
    // minute of them); the clock's time of the change.
    const auto feedUntil = [&](double late_s, int level) {
        for (int i = 0; i < 1500 && load.latest().level != level; ++i) {
            load.noteDecoded(late_s, kFrame_s, now);
            now = MasterClock::after(now, kFrame_s);
        }
        return now;
    };
    const MasterClock::TimePoint first_climb = feedUntil(0.3, 1);
    ASSERT_EQ(load.latest().level, 1);
    const MasterClock::TimePoint second_climb = feedUntil(0.3, 2);
    ASSERT_EQ(load.latest().level, 2);
    EXPECT_GE(MasterClock::secondsBetween(first_climb, second_climb), LoadLadder::kSettleSeconds);
    EXPECT_EQ(load.latest().pictures_per_s, 12.5) << "half the 25 a second recorded";
    EXPECT_EQ(load.latest().recorded_per_s, 25.0);
    EXPECT_EQ(load.at(first_climb).level, 0) << "the first climb took effect a moment later";
    EXPECT_EQ(load.at(MasterClock::after(first_climb, DecodeLoad::kClimbLeadSeconds)).level, 1)
        << "the first climb is history, still in force";
    EXPECT_EQ(load.at(second_climb).level, 1) << "the second one is still ahead";
    EXPECT_EQ(load.at(MasterClock::after(second_climb, DecodeLoad::kClimbLeadSeconds)).level, 2);
    const std::uint64_t changes = load.changes();
    const MasterClock::TimePoint descent = feedUntil(-0.5, 1);
    ASSERT_EQ(load.latest().level, 1);
    EXPECT_GT(load.changes(), changes);
    EXPECT_GE(MasterClock::secondsBetween(second_climb, descent), LoadLadder::kFirstCalmSeconds);
    // 25 pictures at 12.5 a second may be queued: two seconds and the margin.
    EXPECT_EQ(load.at(MasterClock::after(descent, 1.9)).level, 2);
    EXPECT_EQ(load.at(MasterClock::after(descent, 2.0 + DecodeLoad::kDescentMarginSeconds)).level,
              1);
    load.reset();
    EXPECT_EQ(load.at(descent).level, 0) << "another set starts afresh";
    EXPECT_EQ(load.latest().level, 0);
}

TEST(TimingRules, AGridThatCannotKeepUpShowsThePicturesOfItsSlotsAtEverySpeed) {
    struct Case {
        double position_s;
        double rate;
        double load_pictures_per_s;
        bool kept;
    };
    const Case cases[] = {
        {0.00, 1.0, 0.0, true},   {0.04, 1.0, 0.0, true}, // no load: every frame
        {0.00, 1.0, 12.5, true},  {0.04, 1.0, 12.5, false}, {0.08, 1.0, 12.5, true},
        {0.12, 1.0, 12.5, false}, {0.04, 0.5, 12.5, true}, // half speed: slots of 40 ms
        {0.00, 1.0, 5.0, true},   {0.16, 1.0, 5.0, false},  {0.20, 1.0, 5.0, true},
        {0.16, 2.0, 12.5, true},  {0.08, 2.0, 12.5, false}, // twice as fast: 160 ms slots
        {0.04, 2.0, 50.0, false}, {0.08, 2.0, 50.0, true},  // the speed's own slots are longer
    };
    for (const Case& c : cases)
        EXPECT_EQ(timing::keptAtSpeed(c.position_s, 0.04, c.rate, c.load_pictures_per_s), c.kept)
            << c.position_s << " s at " << c.rate << " with " << c.load_pictures_per_s;
    EXPECT_DOUBLE_EQ(timing::pictureClock_s(0.04, 1.0, 12.5), 0.08);
}
