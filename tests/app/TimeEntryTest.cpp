// Reading the time a person types to go to: the forms that are read, the texts that are refused
// with their reason, and how times are written back.
#include "TimeEntry.h"

#include <gtest/gtest.h>

namespace {

// 4000 s is 1:06:40 or 66:40, and at 25 frames a second its end is frame 100000. The tables below
// use these sums to land exactly on the end or just past it, so changing either constant means
// redoing their rows.
constexpr double kDuration_s = 4000.0;
constexpr double kRate_hz = 25.0;

struct Accepted {
    const char* text;
    double seconds;
};

class AcceptedTest : public testing::TestWithParam<Accepted> {};

TEST_P(AcceptedTest, IsRead) {
    const TimeEntry::Result result = TimeEntry::Parse(GetParam().text, kDuration_s, kRate_hz);
    // Stops here when nothing was read, because the next line dereferences the optional; the
    // reason for the refusal is printed instead.
    ASSERT_TRUE(result.seconds) << result.error.toStdString();
    EXPECT_DOUBLE_EQ(*result.seconds, GetParam().seconds);
    EXPECT_TRUE(result.error.isEmpty());
}

// 1:02:03.040 is 3600 + 120 + 3.04 = 3723.04, and #2375 is 2375 / 25 = 95. The end itself is still
// accepted. 66:40 shows that minutes may pass 59 as long as no hours are given.
INSTANTIATE_TEST_SUITE_P(Time, AcceptedTest,
                         testing::Values(Accepted{"1:02:03.040", 3723.04}, Accepted{"12:30", 750},
                                         Accepted{"0:10.5", 10.5}, Accepted{"95.5", 95.5},
                                         Accepted{"0", 0}, Accepted{" 7 ", 7},
                                         Accepted{"66:40", kDuration_s},
                                         Accepted{"0:00:59.999", 59.999},
                                         Accepted{"1:06:40", kDuration_s}, Accepted{"#2375", 95},
                                         Accepted{"#0", 0}));

struct Refused {
    const char* text;
    const char* error;
    // Rows that leave this out use the common rate; 0 stands for a rate that is not known.
    double rate_hz = kRate_hz;
};

class RefusedTest : public testing::TestWithParam<Refused> {};

TEST_P(RefusedTest, SaysWhy) {
    const TimeEntry::Result result =
        TimeEntry::Parse(GetParam().text, kDuration_s, GetParam().rate_hz);
    EXPECT_FALSE(result.seconds) << GetParam().text;
    EXPECT_EQ(result.error.toStdString(), GetParam().error) << GetParam().text;
}

const char* const kHowTo =
    "Type a time such as 1:02:03.040, 12:30 or 95.5, or a frame number such as #2375";
// Holds kDuration_s as the message writes it, so the two must change together.
const char* const kPastEnd = "Past the end: the set is 1:06:40.000 long";

INSTANTIATE_TEST_SUITE_P(
    Time, RefusedTest,
    testing::Values(
        Refused{"", kHowTo}, Refused{"   ", kHowTo}, Refused{"abc", kHowTo}, Refused{"1:x", kHowTo},
        Refused{"1::2", kHowTo}, Refused{"1:2:", kHowTo}, Refused{"1.5:00", kHowTo},
        Refused{"5.", kHowTo}, Refused{".5", kHowTo}, Refused{"+5", kHowTo}, Refused{"5 s", kHowTo},
        Refused{"-5", "A time cannot be negative"}, Refused{"-0:10", "A time cannot be negative"},
        Refused{"1:2:3:4", "Too many colons: a time is at most hours:minutes:seconds"},
        Refused{"0:60", "Seconds after a colon must be below 60"},
        Refused{"1:00:75.5", "Seconds after a colon must be below 60"},
        Refused{"1:60:00", "Minutes must be below 60 in hours:minutes:seconds"},
        Refused{"4000.001", kPastEnd}, Refused{"2:00:00", kPastEnd}, Refused{"#100001", kPastEnd},
        Refused{"#", "A frame number is # followed by digits, such as #2375"},
        Refused{"#-3", "A frame number is # followed by digits, such as #2375"},
        Refused{"#12", "The frame rate of the counted cell is not known", 0.0}));

// A set's length is seldom a whole millisecond: the end as written, rounded, goes to the end, and
// a millisecond more is past it.
TEST(TimeEntryEnd, TheEndAsWrittenIsTheEnd) {
    const double duration_s = 96.1509996;
    ASSERT_EQ(TimeEntry::Format(duration_s), "0:01:36.151");
    const TimeEntry::Result end = TimeEntry::Parse("1:36.151", duration_s, kRate_hz);
    ASSERT_TRUE(end.seconds) << end.error.toStdString();
    EXPECT_EQ(*end.seconds, duration_s);
    EXPECT_EQ(TimeEntry::Parse("1:36.152", duration_s, kRate_hz).error,
              "Past the end: the set is 0:01:36.151 long");
}

// A frame of a channel shown later on the grid's clock lies later by its start.
TEST(TimeEntryFrame, CountsFromWhereTheFramesChannelStarts) {
    EXPECT_DOUBLE_EQ(*TimeEntry::Parse("#25", kDuration_s, kRate_hz, 3.04).seconds, 4.04);
    EXPECT_DOUBLE_EQ(*TimeEntry::Parse("12.5", kDuration_s, kRate_hz, 3.04).seconds, 12.5);
    EXPECT_FALSE(TimeEntry::Parse("#99950", kDuration_s, kRate_hz, 3.04).seconds) << "past the end";
}

// A frame past the counted cell's last picture is refused naming it, though its time is within the
// set's length; times are not.
TEST(TimeEntryFrame, StopsAtTheLastPicture) {
    EXPECT_DOUBLE_EQ(*TimeEntry::Parse("#1499", kDuration_s, kRate_hz, 0.0, 1499).seconds, 59.96);
    const TimeEntry::Result past = TimeEntry::Parse("#1500", kDuration_s, kRate_hz, 0.0, 1499);
    EXPECT_FALSE(past.seconds);
    EXPECT_EQ(past.error, "Past the end: the counted cell's last picture is #1499");
    EXPECT_DOUBLE_EQ(*TimeEntry::Parse("60.5", kDuration_s, kRate_hz, 0.0, 1499).seconds, 60.5);
}

// The number typed is handed on, so that the frame can be found by its own stamp.
TEST(TimeEntryFrame, SaysTheFrameNumberTypedAndNoneForATime) {
    EXPECT_EQ(TimeEntry::Parse("#2375", kDuration_s, kRate_hz).frame, 2375);
    EXPECT_EQ(TimeEntry::Parse("95", kDuration_s, kRate_hz).frame, std::nullopt);
    EXPECT_EQ(TimeEntry::Parse("#100001", kDuration_s, kRate_hz).frame, std::nullopt);
}

TEST(TimeEntryFormat, WritesHoursMinutesSecondsAndMilliseconds) {
    EXPECT_EQ(TimeEntry::Format(62.04), "0:01:02.040");
    EXPECT_EQ(TimeEntry::Format(3723.04), "1:02:03.040");
    // Rounding to milliseconds carries: 59.9996 becomes 60.000 and so a full minute. Without
    // milliseconds the fraction is cut off, so 12.7 gives 12 and not 13.
    EXPECT_EQ(TimeEntry::Format(59.9996), "0:01:00.000");
    EXPECT_EQ(TimeEntry::Format(12.7, false), "0:00:12");
    EXPECT_EQ(TimeEntry::Format(0.0, false), "0:00:00");
}

TEST(TimeEntryFormat, WhatIsWrittenIsReadBack) {
    // The rate of 0 also shows that clock forms are read without a known frame rate.
    for (const double seconds : {0.0, 0.04, 59.999, 62.04, 3723.04})
        EXPECT_DOUBLE_EQ(*TimeEntry::Parse(TimeEntry::Format(seconds), kDuration_s, 0).seconds,
                         seconds);
}

} // namespace
