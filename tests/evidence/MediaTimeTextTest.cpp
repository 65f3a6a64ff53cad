// The media time as people read it and as file names sort it.
#include "MediaTimeText.h"

#include <gtest/gtest.h>
#include <limits>

TEST(MediaTimeText, ClockRoundsToTheMillisecond) {
    const struct {
        double seconds;
        const char* clock;
        const char* file_tag;
    } cases[] = {
        {0.0, "0:00:00.000", "00h00m00s000"},
        {0.0004, "0:00:00.000", "00h00m00s000"},
        {0.0005, "0:00:00.001", "00h00m00s001"},
        {59.999, "0:00:59.999", "00h00m59s999"},
        {59.9996, "0:01:00.000", "00h01m00s000"},
        {723.04, "0:12:03.040", "00h12m03s040"},
        // Half a millisecond before the hour rounds up, carrying through seconds and minutes.
        {3599.9995, "1:00:00.000", "01h00m00s000"},
        {3599.9994, "0:59:59.999", "00h59m59s999"},
        {36000.0, "10:00:00.000", "10h00m00s000"},
        {36000.0 + 3723.456, "11:02:03.456", "11h02m03s456"},
        {360000.0, "100:00:00.000", "100h00m00s000"},
        // What no picture has: shown as the start rather than as nonsense.
        {-0.2, "0:00:00.000", "00h00m00s000"},
        {std::numeric_limits<double>::quiet_NaN(), "0:00:00.000", "00h00m00s000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MediaTimeText::Clock(c.seconds), c.clock) << c.seconds;
        EXPECT_EQ(MediaTimeText::FileTag(c.seconds), c.file_tag) << c.seconds;
    }
}

TEST(MediaTimeText, ClockWithoutMillisecondsCutsThem) {
    const std::pair<double, const char*> cases[] = {
        {0.0, "0:00:00"}, {12.7, "0:00:12"}, {59.9996, "0:01:00"}, {3723.999, "1:02:03"}};
    for (const auto& [seconds, expected] : cases)
        EXPECT_EQ(MediaTimeText::Clock(seconds, false), expected) << seconds;
}
