// The mapping between the grid's time and each channel's own: both ways, negative offsets moving
// the grid's origin, the set's length covering every shifted channel, and the edges of each
// channel's span.
#include "GridOffsets.h"

#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace {

// Four channels of 10, 8, 12 and 6 s offset 0, +0.48, -1.2 and +3.04 s: the earliest start is
// channel 2's, so the grid's time 0 is its time 0 and the others start 1.2 s later than their
// offsets say.
GridOffsets Shifted() {
    GridOffsets offsets({10.0, 8.0, 12.0, 6.0});
    offsets.setOffsets({0.0, 0.48, -1.2, 3.04});
    return offsets;
}

TEST(GridOffsets, MapsGridTimeToEachChannelsTimeAndBack) {
    struct Case {
        std::size_t channel;
        double grid_s;
        double channel_s;
    };
    const Case cases[] = {
        {0, 1.2, 0.0}, {0, 5.0, 3.8}, {1, 1.68, 0.0}, {1, 5.0, 3.32},
        {2, 0.0, 0.0}, {2, 5.0, 5.0}, {3, 4.24, 0.0}, {3, 10.24, 6.0},
    };
    const GridOffsets offsets = Shifted();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "channel " << c.channel << " at " << c.grid_s);
        EXPECT_NEAR(offsets.channelTime(c.channel, c.grid_s), c.channel_s, 1e-12);
        EXPECT_NEAR(offsets.gridTime(c.channel, c.channel_s), c.grid_s, 1e-12);
    }
}

TEST(GridOffsets, TheEarliestStartIsTheGridsOrigin) {
    struct Case {
        const char* name;
        std::vector<double> offsets_s;
        std::vector<double> starts_s;
    };
    const Case cases[] = {
        {"none", {}, {0.0, 0.0, 0.0, 0.0}},
        {"later only", {0.5, 0.0, 2.0, 0.0}, {0.5, 0.0, 2.0, 0.0}},
        {"one earlier", {0.0, 0.48, -1.2, 3.04}, {1.2, 1.68, 0.0, 4.24}},
        {"all later", {1.0, 2.0, 3.0, 4.0}, {1.0, 2.0, 3.0, 4.0}},
        {"all earlier", {-1.0, -2.0, -3.0, -4.0}, {3.0, 2.0, 1.0, 0.0}},
        {"missing ones are 0", {-0.5}, {0.0, 0.5, 0.5, 0.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GridOffsets offsets({10.0, 8.0, 12.0, 6.0});
        offsets.setOffsets(c.offsets_s);
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(offsets.start(i), c.starts_s[i], 1e-12) << "channel " << i;
        EXPECT_EQ(offsets.offsets().size(), 4u);
    }
}

TEST(GridOffsets, WithoutOffsetsGridTimeIsChannelTime) {
    GridOffsets offsets({10.0, 8.0});
    for (const double g : {0.0, 0.04, 3.7, 9.96}) {
        EXPECT_EQ(offsets.channelTime(1, g), g);
        EXPECT_EQ(offsets.gridTime(1, g), g);
    }
    EXPECT_EQ(offsets.duration(), 10.0);
}

TEST(GridOffsets, TheSetsLengthCoversEveryShiftedChannel) {
    struct Case {
        const char* name;
        std::vector<double> offsets_s;
        double duration_s;
    };
    const Case cases[] = {
        {"none", {}, 12.0},
        {"one earlier", {0.0, 0.48, -1.2, 3.04}, 12.0},
        {"the short one late", {0.0, 0.0, 0.0, 7.5}, 13.5},
        {"the long one early", {0.0, 0.0, -2.0, 0.0}, 12.0},
        {"the long one late", {0.0, 0.0, 2.0, 0.0}, 14.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GridOffsets offsets({10.0, 8.0, 12.0, 6.0});
        offsets.setOffsets(c.offsets_s);
        EXPECT_NEAR(offsets.duration(), c.duration_s, 1e-12);
    }
    EXPECT_EQ(GridOffsets().duration(), 0.0);
}

TEST(GridOffsets, AChannelHasAPictureFromItsStartToItsEndBothIncluded) {
    struct Case {
        double grid_s;
        bool covered;
        double place_s; // where its player stands
    };
    // Channel 3: from 4.24 to 10.24 on the grid's clock.
    const Case cases[] = {
        {0.0, false, 0.0}, {4.2399, false, 0.0}, {4.24, true, 0.0},
        {7.0, true, 2.76}, {10.24, true, 6.0},   {10.2401, false, 6.0001},
    };
    const GridOffsets offsets = Shifted();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.grid_s);
        EXPECT_EQ(offsets.covers(3, c.grid_s), c.covered);
        EXPECT_NEAR(offsets.placeAt(3, c.grid_s), c.place_s, 1e-9);
    }
    EXPECT_NEAR(offsets.end(3), 10.24, 1e-12);
}

// The channel a grid time is shown from: the first with a picture there, or with none the first
// to start after it.
TEST(GridOffsets, FindsTheFirstChannelShowingATimeAndTheFirstToStart) {
    struct Case {
        std::vector<double> durations_s;
        std::vector<double> offsets_s;
        double grid_s;
        std::optional<std::size_t> covering;
        std::optional<std::size_t> to_start;
    };
    const std::optional<std::size_t> none;
    const Case cases[] = {
        {{10.0, 8.0, 12.0, 6.0}, {0.0, 0.48, -1.2, 3.04}, 0.0, 2, 2},
        {{10.0, 8.0, 12.0, 6.0}, {0.0, 0.48, -1.2, 3.04}, 1.2, 0, 2},
        {{10.0, 8.0, 12.0, 6.0}, {0.0, 0.48, -1.2, 3.04}, 11.5, 2, 2},
        {{10.0, 8.0, 12.0, 6.0}, {0.0, 0.48, -1.2, 3.04}, 12.5, none, none},
        // A gap between channels: none shows the time, the next one starts after it.
        {{2.0, 3.0}, {0.0, 5.0}, 3.0, none, 1},
        {{2.0, 3.0}, {0.0, 5.0}, 2.0, 0, 0},
        {{2.0, 3.0, 3.0}, {0.0, 5.0, 5.0}, 3.0, none, 1},
        {{2.0, 3.0, 3.0}, {0.0, 6.0, 5.0}, 3.0, none, 2},
        {{}, {}, 0.0, none, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.durations_s.size() << " channels at " << c.grid_s);
        GridOffsets offsets(c.durations_s);
        offsets.setOffsets(c.offsets_s);
        EXPECT_EQ(offsets.firstCovering(c.grid_s), c.covering);
        EXPECT_EQ(offsets.firstToStart(c.grid_s), c.to_start);
    }
}

} // namespace
