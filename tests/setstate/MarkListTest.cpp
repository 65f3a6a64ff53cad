// Marks kept sorted, one per instant, and stepped through the way PgUp and PgDn do.
#include "MarkList.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace {

// The list is built through Add, so marks of one instant merge and times that are refused drop
// out: it can hold fewer marks than were given.
MarkList ListOf(const std::vector<Mark>& marks) {
    MarkList list;
    for (const Mark& mark : marks)
        list.Add(mark.time_s, mark.note);
    return list;
}

} // namespace

TEST(MarkList, AddKeepsTheMarksSortedAndOnePerInstant) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // A mark that falls on an existing one keeps the old time and takes the new note: 2.0 "old"
    // and then 2.0004 "new" leave one mark at 2.0 called "new". At 2.002 the distance is two
    // milliseconds, so a second mark appears. NaN, infinity and negative times are dropped, while
    // 0.0 is a valid time.
    const struct {
        const char* label;
        std::vector<Mark> added;
        std::vector<Mark> expected;
    } cases[] = {
        {"in order", {{1.0, "a"}, {2.0, "b"}}, {{1.0, "a"}, {2.0, "b"}}},
        {"out of order",
         {{5.0, "c"}, {1.0, "a"}, {3.0, "b"}},
         {{1.0, "a"}, {3.0, "b"}, {5.0, "c"}}},
        {"the same time renames", {{2.0, "old"}, {2.0, "new"}}, {{2.0, "new"}}},
        {"within a millisecond renames", {{2.0, "old"}, {2.0004, "new"}}, {{2.0, "new"}}},
        {"just before, within a millisecond", {{2.0, "old"}, {1.9996, "new"}}, {{2.0, "new"}}},
        {"two milliseconds apart are two", {{2.0, "a"}, {2.002, "b"}}, {{2.0, "a"}, {2.002, "b"}}},
        {"among others",
         {{1.0, "a"}, {2.0, "b"}, {3.0, "c"}, {2.0003, "B"}},
         {{1.0, "a"}, {2.0, "B"}, {3.0, "c"}}},
        {"at zero", {{0.0, "start"}}, {{0.0, "start"}}},
        {"no time is not a time", {{nan, "x"}, {inf, "y"}, {-1.0, "z"}, {1.0, "a"}}, {{1.0, "a"}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ListOf(c.added).Items(), c.expected) << c.label;
}

TEST(MarkList, AddGivesTheIndexOfTheMark) {
    // The indexes follow the list as it grows: 2.0 goes in at 1 and pushes 3.0 to 2, where 3.0005
    // then renames it without adding a mark. 0.5 goes in front at 0, and -0.5 is refused with no
    // index, so four marks remain.
    MarkList list = ListOf({{1.0, "a"}, {3.0, "c"}});
    EXPECT_EQ(list.Add(2.0, "b"), 1u);
    EXPECT_EQ(list.Add(3.0005, "C"), 2u);
    EXPECT_EQ(list.Add(0.5, "first"), 0u);
    EXPECT_EQ(list.Add(-0.5, "before the start"), std::nullopt);
    EXPECT_EQ(list.Size(), 4u);
}

TEST(MarkList, RenameAndRemoveTakeAnIndexInRange) {
    const MarkList three = ListOf({{1.0, "a"}, {2.0, "b"}, {3.0, "c"}});
    // Index 3 is the first one beyond three marks. There both calls give false and leave the list
    // as it was.
    const struct {
        const char* label;
        bool rename; // else remove
        std::size_t index;
        bool done;
        std::vector<Mark> expected;
    } cases[] = {
        {"rename the first", true, 0, true, {{1.0, "x"}, {2.0, "b"}, {3.0, "c"}}},
        {"rename the last", true, 2, true, {{1.0, "a"}, {2.0, "b"}, {3.0, "x"}}},
        {"rename beyond the end", true, 3, false, three.Items()},
        {"remove the middle", false, 1, true, {{1.0, "a"}, {3.0, "c"}}},
        {"remove the last", false, 2, true, {{1.0, "a"}, {2.0, "b"}}},
        {"remove beyond the end", false, 3, false, three.Items()},
    };
    for (const auto& c : cases) {
        // Each case works on its own copy, so a removal in one does not shift the indexes of the
        // next.
        MarkList list = three;
        EXPECT_EQ(c.rename ? list.Rename(c.index, "x") : list.Remove(c.index), c.done) << c.label;
        EXPECT_EQ(list.Items(), c.expected) << c.label;
    }
    MarkList empty;
    // With no marks even index 0 is out of range; an unsigned bound reckoned as size minus one
    // would wrap round here.
    EXPECT_FALSE(empty.Remove(0));
    EXPECT_TRUE(empty.Empty());
}

TEST(MarkList, PreviousAndNextStepPastTheMarkAtHand) {
    const MarkList list = ListOf({{10.0, "a"}, {20.0, "b"}, {30.0, "c"}});
    const std::optional<std::size_t> none;
    // Stepping has a wider tolerance than adding: 5 ms off the mark at 20 still counts as being on
    // it, 20 ms off does not. So from 20.004 the previous mark is index 0, but from 20.02 it is
    // index 1, the mark at 20 itself. NaN gives no mark either way.
    const struct {
        double time_s;
        std::optional<std::size_t> previous;
        std::optional<std::size_t> next;
    } cases[] = {
        {0.0, none, 0},
        {9.0, none, 0},
        {15.0, 0, 1},
        // On a mark, or on the frame seeking to it landed on: stepping moves on from it.
        {20.0, 0, 2},
        {20.004, 0, 2},
        {19.995, 0, 2},
        // Beyond the tolerance the mark is a step away again.
        {20.02, 1, 2},
        {19.98, 0, 1},
        {30.0, 1, none},
        {35.0, 2, none},
        {std::numeric_limits<double>::quiet_NaN(), none, none},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(list.Previous(c.time_s), c.previous) << c.time_s;
        EXPECT_EQ(list.Next(c.time_s), c.next) << c.time_s;
    }
    EXPECT_EQ(MarkList().Previous(5.0), none);
    EXPECT_EQ(MarkList().Next(5.0), none);
}

TEST(MarkList, PressingNextTwiceFromAMarkMovesOnTwice) {
    const MarkList list = ListOf({{10.0, "a"}, {10.5, "b"}, {11.0, "c"}});
    // Going forward the positions are 0, 10.004, 10.504 and 11.004, and from the last there is no
    // next mark, which ends the loop.
    double position_s = 0.0;
    std::vector<std::size_t> visited;
    while (const auto next = list.Next(position_s)) {
        visited.push_back(*next);
        // Seeking lands on the frame at or just after the mark.
        position_s = list.Items()[*next].time_s + 0.004;
    }
    EXPECT_EQ(visited, (std::vector<std::size_t>{0, 1, 2}));
    visited.clear();
    // Starts at 11.004, where the first loop stopped. That counts as on the last mark, so the
    // first step back gives 1, not 2. Landing 4 ms before a mark must not get stuck on it either.
    while (const auto previous = list.Previous(position_s)) {
        visited.push_back(*previous);
        position_s = list.Items()[*previous].time_s - 0.004;
    }
    EXPECT_EQ(visited, (std::vector<std::size_t>{1, 0}));
}

TEST(MarkList, AtFindsTheMarkOfAnInstant) {
    MarkList marks;
    marks.Add(1.0, "a");
    marks.Add(2.0, "b");
    EXPECT_EQ(marks.At(1.0), std::optional<std::size_t>(0));
    // Half the tolerance is tried on either side of a mark, clear of rounding at the limit itself.
    // 0.99 and 2.01 are 10 ms off and find nothing.
    EXPECT_EQ(marks.At(1.0 + MarkList::kSameTime_s / 2), std::optional<std::size_t>(0));
    EXPECT_EQ(marks.At(2.0 - MarkList::kSameTime_s / 2), std::optional<std::size_t>(1));
    for (const double time_s : {0.0, 0.99, 1.5, 2.01})
        EXPECT_EQ(marks.At(time_s), std::nullopt) << time_s;
}
