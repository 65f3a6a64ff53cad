// Whole seconds to the strip's time text.
#include "TPlayerDisplay.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    int seconds;
    const char* text;
};

class FormatPlayTimeCases : public ::testing::TestWithParam<Case> {};

// The sign is dropped, so -3725 reads like 3725 = 1 x 3600 + 2 x 60 + 5, or 1:02:05. Hours appear
// from 3600 seconds on and do not wrap at a day: 90000 gives 25:00:00. The leading number is not
// padded, the later ones take two digits.
TEST_P(FormatPlayTimeCases, GivesMinutesOrHoursFirst) {
    EXPECT_EQ(FormatPlayTime(GetParam().seconds).toStdString(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Table, FormatPlayTimeCases,
                         ::testing::Values(Case{0, "0:00"}, Case{5, "0:05"}, Case{59, "0:59"},
                                           Case{60, "1:00"}, Case{75, "1:15"}, Case{3525, "58:45"},
                                           Case{3599, "59:59"}, Case{3600, "1:00:00"},
                                           Case{3725, "1:02:05"}, Case{86399, "23:59:59"},
                                           Case{90000, "25:00:00"}, Case{360000, "100:00:00"},
                                           Case{-5, "0:05"}, Case{-3725, "1:02:05"}));

} // namespace
