// A player's timeline on the master clock: runs and holds from given instants, also ones ahead
// of the clock, so that players given one instant stay in step.
#include "Timeline.h"

#include <gtest/gtest.h>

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

} // namespace
