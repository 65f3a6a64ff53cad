// A player's timeline on the master clock: runs and holds from given instants, also ones ahead
// of the clock, so that players given one instant stay in step; at a rate, the position goes on
// from where it stood when the rate was set and falls due at the rate.
#include "Timeline.h"

#include <gtest/gtest.h>
#include <optional>

namespace {

MasterClock::TimePoint At(double seconds) {
    return MasterClock::after(MasterClock::TimePoint{}, seconds);
}

TEST(Timeline, AdvancesFromTheInstantItRunsFrom) {
    Timeline timeline;
    timeline.moveTo(2.0, At(1.0));
    EXPECT_DOUBLE_EQ(timeline.position_s(At(5.0)), 2.0);
    timeline.run(At(10.0));
    EXPECT_DOUBLE_EQ(timeline.position_s(At(10.5)), 2.5);
    timeline.hold(At(11.0));
    EXPECT_DOUBLE_EQ(timeline.position_s(At(20.0)), 3.0);
    EXPECT_FALSE(timeline.running());
}

TEST(Timeline, AStartAheadOfTheClockKeepsThePositionUntilThen) {
    Timeline timeline;
    timeline.moveTo(4.0, At(0.0));
    timeline.run(At(10.0));
    EXPECT_DOUBLE_EQ(timeline.position_s(At(9.0)), 4.0);
    EXPECT_DOUBLE_EQ(timeline.position_s(At(10.25)), 4.25);
    EXPECT_EQ(timeline.dueTime(5.0), At(11.0));
    // Held before it began to move: it stays where it was.
    timeline.hold(At(9.5));
    EXPECT_DOUBLE_EQ(timeline.position_s(At(12.0)), 4.0);
}

TEST(Timeline, TimelinesRunAndHeldAtOneInstantAgreeExactly) {
    Timeline first;
    Timeline second;
    first.moveTo(1.0, At(0.0));
    second.moveTo(1.0, At(0.3));
    first.run(At(5.0));
    second.run(At(5.0));
    first.hold(At(7.123));
    second.hold(At(7.123));
    EXPECT_EQ(first.position_s(At(8.0)), second.position_s(At(9.0)));
    // A resume from an instant already past catches up on the time since.
    first.run(At(8.0));
    EXPECT_DOUBLE_EQ(first.position_s(At(8.5)), 1.0 + 2.123 + 0.5);
}

// At 2 s on the clock's 10 s, run from `run_at_s` (none: held), then set to `rate` at
// `rate_at_s`: where the position stands at `read_at_s`, and when it reaches 6 s.
struct RateCase {
    const char* what;
    std::optional<double> run_at_s;
    double rate;
    double rate_at_s;
    double read_at_s;
    double position_s;
    std::optional<double> six_due_at_s;
};

TEST(Timeline, ARateGoesOnFromThePositionReachedWhenItWasSet) {
    const RateCase cases[] = {
        {"twice as fast from 12 s", 10.0, 2.0, 12.0, 13.0, 6.0, 13.0},
        {"no jump at the instant itself", 10.0, 2.0, 12.0, 12.0, 4.0, 13.0},
        {"half as fast from 12 s", 10.0, 0.5, 12.0, 14.0, 5.0, 14.0 + 1.0 / 0.5},
        {"an eighth as fast from 12 s", 10.0, 0.125, 12.0, 20.0, 5.0, 20.0 + 1.0 / 0.125},
        {"eight times as fast from 12 s", 10.0, 8.0, 12.0, 12.25, 6.0, 12.25},
        {"set before a start ahead of it", 10.0, 2.0, 8.0, 11.0, 4.0, 12.0},
        {"set before the start, read before it", 10.0, 2.0, 8.0, 9.0, 2.0, 12.0},
        {"held: the position stays", std::nullopt, 4.0, 12.0, 20.0, 2.0, std::nullopt},
    };
    for (const RateCase& c : cases) {
        SCOPED_TRACE(c.what);
        Timeline timeline;
        timeline.moveTo(2.0, At(0.0));
        if (c.run_at_s)
            timeline.run(At(*c.run_at_s));
        timeline.setRate(c.rate, At(c.rate_at_s));
        EXPECT_DOUBLE_EQ(timeline.rate(), c.rate);
        EXPECT_NEAR(timeline.position_s(At(c.read_at_s)), c.position_s, 1e-9);
        const std::optional<MasterClock::TimePoint> due = timeline.dueTime(6.0);
        ASSERT_EQ(due.has_value(), c.six_due_at_s.has_value());
        if (due) {
            EXPECT_NEAR(MasterClock::secondsBetween(At(*c.six_due_at_s), *due), 0.0, 1e-6);
        }
    }
}

TEST(Timeline, ARateOutlastsHoldsMovesAndRuns) {
    Timeline timeline;
    timeline.setRate(2.0, At(0.0));
    timeline.moveTo(1.0, At(0.0));
    timeline.run(At(10.0));
    EXPECT_DOUBLE_EQ(timeline.position_s(At(11.0)), 3.0);
    timeline.hold(At(11.5));
    EXPECT_DOUBLE_EQ(timeline.position_s(At(30.0)), 4.0);
    timeline.moveTo(8.0, At(31.0));
    timeline.run(At(32.0));
    EXPECT_DOUBLE_EQ(timeline.position_s(At(33.0)), 10.0);
    EXPECT_DOUBLE_EQ(timeline.rate(), 2.0);
}

TEST(Timeline, TimelinesGivenOneRateAtOneInstantStayInStep) {
    Timeline first;
    Timeline second;
    first.moveTo(1.0, At(0.0));
    second.moveTo(1.0, At(0.7));
    first.run(At(5.0));
    second.run(At(5.0));
    for (const double rate : {2.0, 0.25, 8.0, 1.0}) {
        first.setRate(rate, At(6.0 + rate));
        second.setRate(rate, At(6.0 + rate));
    }
    EXPECT_EQ(first.position_s(At(40.0)), second.position_s(At(40.0)));
    EXPECT_EQ(first.dueTime(50.0), second.dueTime(50.0));
}

} // namespace
