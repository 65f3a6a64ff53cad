/*
 * Checks the record of one channel's change, with levels put in by hand and no video decoded. Time
 * is cut into bins of a quarter second, each holding levels by picture region and how finely they
 * were measured. The tests record bins and read them back as joined stretches, through region
 * masks and from bytes. The last test covers the thresholds that ActivityMap gives for each
 * sensitivity.
 */
#include "ChannelActivity.h"

#include "ActivityMap.h"

#include <gtest/gtest.h>

namespace {

using Detail = ChannelActivity::Detail;

// Leaves the other regions at zero, so that a level read back can only come from the one named.
// region counts from 0 and must stay below MotionMeasure::kRegions.
MotionMeasure::Regions changeAt(int region, std::uint8_t level) {
    MotionMeasure::Regions regions{};
    regions[static_cast<std::size_t>(region)] = level;
    return regions;
}

TEST(ChannelActivity, JoinsStretchesAcrossGapsUpToTheJoinAndNoFurther) {
    struct Case {
        const char* name;
        std::vector<std::size_t> active_bins;
        double join_s;
        std::vector<ChannelActivity::Stretch> expected;
    };
    // Bin n runs from n * 0.25 s to (n + 1) * 0.25 s. Between bins 4 and 9 the gap is 1.25 to 2.25
    // s, exactly the join of 1.0 s, so they become one stretch; with bin 10 it is 1.25 s long and
    // they stay two.
    const Case cases[] = {
        {"one run", {4, 5, 6}, 1.0, {{1.0, 1.75}}},
        {"a gap of the join", {4, 9}, 1.0, {{1.0, 2.5}}},
        {"a gap past the join", {4, 10}, 1.0, {{1.0, 1.25}, {2.5, 2.75}}},
        {"no join: only neighbours", {4, 5, 7}, 0.0, {{1.0, 1.5}, {1.75, 2.0}}},
        {"from the first bin", {0, 1}, 1.0, {{0.0, 0.5}}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ChannelActivity channel;
        channel.extend(40);
        for (const std::size_t bin : test.active_bins)
            channel.record(bin, changeAt(3, 200), Detail::Fine);
        // The recorded level of 200 is well over the threshold of 100, and the null mask takes in
        // the whole picture.
        const auto found = channel.stretches(100, nullptr, test.join_s);
        ASSERT_EQ(found.size(), test.expected.size());
        for (std::size_t i = 0; i < found.size(); ++i) {
            EXPECT_DOUBLE_EQ(found[i].start_s, test.expected[i].start_s);
            EXPECT_DOUBLE_EQ(found[i].end_s, test.expected[i].end_s);
        }
    }
}

TEST(ChannelActivity, AFineMeasureReplacesACoarseOneAndNeverTheOtherWayRound) {
    ChannelActivity channel;
    channel.record(2, changeAt(0, 90), Detail::Coarse);
    EXPECT_EQ(channel.level(2), 90);
    EXPECT_EQ(channel.detail(2), Detail::Coarse);
    // The fine level is the lower one and still wins: detail decides, not the greater change.
    channel.record(2, changeAt(0, 0), Detail::Fine);
    EXPECT_EQ(channel.level(2), 0);
    EXPECT_EQ(channel.detail(2), Detail::Fine);
    channel.record(2, changeAt(0, 150), Detail::Coarse);
    EXPECT_EQ(channel.level(2), 0);
    EXPECT_EQ(channel.detail(5), Detail::None);
}

TEST(ChannelActivity, ARegionSeesOnlyTheChangeInsideIt) {
    ChannelActivity channel;
    // Top left region and bottom right region.
    channel.record(0, changeAt(0, 120), Detail::Fine);
    channel.record(1, changeAt(MotionMeasure::kRegions - 1, 200), Detail::Fine);
    const ChannelActivity::Mask top_left = ActivityRegion{0.0, 0.0, 0.1, 0.1}.mask();
    const ChannelActivity::Mask bottom_right = ActivityRegion{0.9, 0.9, 1.0, 1.0}.mask();
    EXPECT_EQ(channel.level(0, &top_left), 120);
    EXPECT_EQ(channel.level(0, &bottom_right), 0);
    EXPECT_EQ(channel.level(1, &top_left), 0);
    EXPECT_EQ(channel.level(1, &bottom_right), 200);
    // A rectangle smaller than a region still covers the one under it.
    const ChannelActivity::Mask dot = ActivityRegion{0.99, 0.99, 0.995, 0.995}.mask();
    EXPECT_EQ(channel.level(1, &dot), 200);
}

TEST(ChannelActivity, ReadsBackWhatItWroteAndNothingCutShort) {
    ChannelActivity channel;
    channel.extend(30);
    channel.record(3, changeAt(7, 180), Detail::Fine);
    channel.record(4, changeAt(9, 12), Detail::Coarse);
    channel.record(20, changeAt(100, 60), Detail::Coarse);
    std::vector<std::uint8_t> bytes;
    channel.append(bytes);
    ByteCoding::Reader in(bytes.data(), bytes.size());
    const auto read = ChannelActivity::read(in);
    ASSERT_TRUE(read);
    EXPECT_EQ(in.left(), 0u);
    ASSERT_EQ(read->bins(), 30u);
    const ChannelActivity::Mask region = ActivityRegion{0.0, 0.0, 1.0, 1.0}.mask();
    for (std::size_t bin = 0; bin < 30; ++bin) {
        // Compared with the channel and not with the numbers recorded above, so the test holds
        // whatever the channel itself makes of a low level such as 12.
        EXPECT_EQ(read->level(bin), channel.level(bin));
        EXPECT_EQ(read->level(bin, &region), channel.level(bin, &region));
        EXPECT_EQ(read->detail(bin), channel.detail(bin));
    }
    // Tries each shorter length, from no bytes to one short of the whole; a cut record must be
    // refused, not read as a shorter channel.
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        ByteCoding::Reader short_in(bytes.data(), cut);
        EXPECT_FALSE(ChannelActivity::read(short_in)) << cut;
    }
}

TEST(ActivityMap, EachSensitivityAsksForLessChangeThanTheOneBelow) {
    for (int s = ActivityMap::kMinSensitivity; s < ActivityMap::kMaxSensitivity; ++s)
        EXPECT_GT(ActivityMap::thresholdOf(s), ActivityMap::thresholdOf(s + 1));
    // Settings outside the range are accepted: 0 counts as the lowest, and 99 gets the floor.
    EXPECT_EQ(ActivityMap::thresholdOf(0), ActivityMap::thresholdOf(ActivityMap::kMinSensitivity));
    EXPECT_EQ(ActivityMap::thresholdOf(99), ChannelActivity::kFloor);
}

} // namespace
