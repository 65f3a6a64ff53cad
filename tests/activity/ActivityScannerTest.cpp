/*
 * Scans the six-channel set and checks the ActivityMap it fills against the times at which the
 * block was made to move. Each test makes an empty map with a channel per file, runs scan to its
 * end and then asks the map for stretches, jumps or lanes, so the tests share the files but no
 * results. Found times are held to within a second of the truth, while two readings of the same
 * scan are compared exactly. The last tests look at the scan itself: its progress, its threads and
 * its report on a file it cannot open.
 */
#include "ActivityScanner.h"

#include "ActivitySetTest.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <mutex>
#include <sched.h>
#include <set>
#include <thread>

namespace {

using fixture::Motion;

// Gives these tests a suite name of their own; GoogleTest runs the inherited SetUpTestSuite once
// for the suite, and its files then serve all the tests in it.
class ActivityScannerTest : public ActivitySetTest {};

// Compares pair by pair, so found has to be in order of time as truth is. shift_s moves both ends:
// 20 to 25 s shifted by 2.5 s is looked for at 22.5 to 27.5 s. The fatal size check keeps the loop
// from reading past found, but it leaves only this helper and not the calling test.
void expectNear(const std::vector<ActivityMap::Stretch>& found, const std::vector<Motion>& truth,
                double shift_s, std::size_t channel) {
    ASSERT_EQ(found.size(), truth.size()) << "channel " << channel;
    for (std::size_t i = 0; i < truth.size(); ++i) {
        EXPECT_NEAR(found[i].start_s, truth[i].start_s + shift_s, 1.0) << "channel " << channel;
        EXPECT_NEAR(found[i].end_s, truth[i].end_s + shift_s, 1.0) << "channel " << channel;
        EXPECT_EQ(found[i].channel, channel);
    }
}

TEST_F(ActivityScannerTest, FindsEveryStretchWithinASecondAndNowhereElse) {
    auto map = std::make_shared<ActivityMap>(files().size());
    const ActivityScanner::Report report = scan(map, options());
    EXPECT_FALSE(report.cancelled);
    for (const std::string& problem : report.problems)
        EXPECT_EQ(problem, "");
    // One scan serves all three, since sensitivity belongs to the search and not to the measuring.
    // The block has to stand out at the lowest setting and the still scene has to stay quiet at
    // the highest.
    for (const int sensitivity : {ActivityMap::kMinSensitivity, ActivityMap::kDefaultSensitivity,
                                  ActivityMap::kMaxSensitivity}) {
        SCOPED_TRACE(sensitivity);
        ActivityMap::Search search;
        search.sensitivity = sensitivity;
        for (std::size_t c = 0; c < files().size(); ++c)
            expectNear(map->stretches(c, search), kTruth[c], 0.0, c);
    }
}

TEST_F(ActivityScannerTest, FindsTheSameOnOneThreadInOneStretchAsOnManyInShortOnes) {
    auto many = std::make_shared<ActivityMap>(files().size());
    scan(many, options());
    ActivityScanner::Options single = options();
    // Changes how the work is divided: one thread for four, no coarse pass, and a stretch of 3600
    // s, longer than the 60 s channels, so that none is cut.
    single.threads = 1;
    single.stretch_s = 3600.0;
    single.coarse_pass = false;
    auto one = std::make_shared<ActivityMap>(files().size());
    scan(one, single);
    // Takes the quarter-second bins one by one, 240 to the minute. The levels must be equal and
    // not just near: a cut between stretches, as at 15 s, may leave no trace in the bins beside
    // it.
    for (std::size_t c = 0; c < files().size(); ++c)
        for (std::size_t bin = 0; bin < 240; ++bin)
            ASSERT_EQ(many->lane(c, bin * 0.25, (bin + 1) * 0.25, 1)[0].level,
                      one->lane(c, bin * 0.25, (bin + 1) * 0.25, 1)[0].level)
                << "channel " << c << " at " << bin * 0.25 << " s";
}

TEST_F(ActivityScannerTest, NextAndPreviousLandOnEveryStartInAnyChannelAndInEach) {
    auto map = std::make_shared<ActivityMap>(files().size());
    scan(map, options());
    const ActivityMap::Search search;
    std::vector<ActivityMap::Stretch> all;
    for (std::size_t c = 0; c < files().size(); ++c)
        for (const ActivityMap::Stretch& s : map->stretches(c, search))
            all.push_back(s);
    // The stretches were gathered channel by channel, but next and previous walk by time. Sorted,
    // the starts lie near 3, 10, 20, 30, 41 and 50 s, in channels 2, 5, 1, 5, 4 and 2.
    std::sort(all.begin(), all.end(),
              [](const auto& a, const auto& b) { return a.start_s < b.start_s; });
    std::size_t truths = 0;
    for (const auto& motions : kTruth)
        truths += motions.size();
    ASSERT_EQ(all.size(), truths);

    // Forward from the start, then back from the end, landing on each start in turn.
    double at_s = 0.0;
    for (const ActivityMap::Stretch& expected : all) {
        const auto next = map->next(at_s, search);
        ASSERT_TRUE(next);
        EXPECT_DOUBLE_EQ(next->start_s, expected.start_s);
        EXPECT_EQ(next->channel, expected.channel);
        // The next question starts from the start just found, so next must look strictly later
        // than the time it is given, or the walk would stay where it is.
        at_s = next->start_s;
    }
    EXPECT_FALSE(map->next(at_s, search));
    at_s = 60.0;
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        const auto previous = map->previous(at_s, search);
        ASSERT_TRUE(previous);
        EXPECT_DOUBLE_EQ(previous->start_s, it->start_s);
        at_s = previous->start_s;
    }
    EXPECT_FALSE(map->previous(at_s, search));

    // Limited to one cell, only its channel's starts, from anywhere.
    for (std::size_t c = 0; c < files().size(); ++c) {
        std::vector<double> starts;
        for (auto next = map->next(0.0, search, c); next;
             next = map->next(next->start_s, search, c))
            starts.push_back(next->start_s);
        ASSERT_EQ(starts.size(), kTruth[c].size()) << "channel " << c;
        for (std::size_t i = 0; i < starts.size(); ++i)
            EXPECT_NEAR(starts[i], kTruth[c][i].start_s, 1.0);
        const auto last = map->previous(60.0, search, c);
        EXPECT_EQ(last.has_value(), !kTruth[c].empty());
        if (last) {
            EXPECT_NEAR(last->start_s, kTruth[c].back().start_s, 1.0);
        }
    }
}

TEST_F(ActivityScannerTest, ARegionLimitsTheSearchToThatPartOfThePicture) {
    auto map = std::make_shared<ActivityMap>(files().size());
    scan(map, options());
    struct Case {
        const char* name;
        ActivityRegion region;
        bool finds;
    };
    // The block is 22 px square in a picture of 176 by 144. Its left edge runs from x 88 to 154
    // and it fills rows 61 to 82, which is 0.5 to 1.0 across and about 0.42 to 0.58 down. So the
    // left half, ending at 0.45, and the top band, ending at 0.3, both miss it.
    const Case cases[] = {
        {"left half", {0.0, 0.0, 0.45, 1.0}, false},
        {"top band", {0.0, 0.0, 1.0, 0.3}, false},
        {"right half", {0.5, 0.0, 1.0, 1.0}, true},
        {"the block's row", {0.0, 0.4, 1.0, 0.6}, true},
        {"drawn right to left", {1.0, 0.6, 0.0, 0.4}, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        for (std::size_t c = 0; c < files().size(); ++c) {
            ActivityMap::Search search;
            search.regions.assign(files().size(), test.region);
            const auto found = map->stretches(c, search);
            if (test.finds) {
                expectNear(found, kTruth[c], 0.0, c);
            } else {
                EXPECT_TRUE(found.empty()) << "channel " << c;
            }
            // A jump must agree with the stretches under the same region; a channel without motion
            // has no start even where the region covers the block.
            EXPECT_EQ(map->next(0.0, search, c).has_value(), test.finds && !kTruth[c].empty());
        }
    }
}

TEST_F(ActivityScannerTest, ShiftsMoveEveryChannelsStretchesAndJumpsOnTheGridsTime) {
    auto map = std::make_shared<ActivityMap>(files().size());
    scan(map, options());
    const std::vector<double> shifts_s = {0.0, 2.5, 0.7, 4.0, 1.25, 0.0};
    map->setShifts(shifts_s);
    const ActivityMap::Search search;
    for (std::size_t c = 0; c < files().size(); ++c) {
        expectNear(map->stretches(c, search), kTruth[c], shifts_s[c], c);
        if (!kTruth[c].empty()) {
            const auto next = map->next(0.0, search, c);
            ASSERT_TRUE(next);
            EXPECT_NEAR(next->start_s, kTruth[c][0].start_s + shifts_s[c], 1.0);
        }
    }
    // The lane of a shifted channel is the unshifted one moved along the grid's time.
    const auto shifted = map->lane(1, 0.0, 60.0, 240);
    map->setShifts({});
    const auto plain = map->lane(1, 0.0, 60.0, 240);
    // A column is 60 / 240 = 0.25 s, so channel 1's shift of 2.5 s is ten columns. The first ten
    // shifted columns have no partner in the plain lane and are left out.
    for (std::size_t i = 10; i < 240; ++i)
        EXPECT_EQ(shifted[i].level, plain[i - 10].level) << i;
}

TEST_F(ActivityScannerTest, ReportsProgressRisingToTheEndAndFillsInAsItGoesOnIdleThreads) {
    auto map = std::make_shared<ActivityMap>(files().size());
    std::vector<double> fractions;
    std::vector<std::size_t> updated(files().size(), 0);
    ActivityScanner::Callbacks callbacks;
    callbacks.progress = [&](double f) { fractions.push_back(f); };
    std::mutex mutex;
    std::set<std::thread::id> threads;
    std::set<int> policies;
    // Several scan threads may call this, hence the lock. sched_getscheduler(0) answers for the
    // calling thread, so it has to be asked in here and not in the test's body.
    callbacks.updated = [&](std::size_t c, double, double) {
        std::lock_guard lock(mutex);
        ++updated.at(c);
        threads.insert(std::this_thread::get_id());
        policies.insert(sched_getscheduler(0));
    };
    scan(map, options(), callbacks);
    // On no more threads than it was given, each behind every other thread of the machine.
    EXPECT_LE(threads.size(), options().threads);
    EXPECT_EQ(policies, std::set<int>{SCHED_IDLE});
    ASSERT_FALSE(fractions.empty());
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
    EXPECT_DOUBLE_EQ(fractions.back(), 1.0);
    EXPECT_GT(fractions.size(), 10u);
    for (std::size_t c = 0; c < files().size(); ++c)
        EXPECT_GT(updated[c], 1u) << "channel " << c;
}

TEST_F(ActivityScannerTest, AFileThatCannotBeReadIsSaidAndTheOthersAreMeasured) {
    std::vector<std::string> with_bad = files();
    // Channel 3 has no motion in the truth, so the check that matters for the others is channel 1,
    // whose stretch must still be found.
    with_bad[3] = dir().filePath("missing.wmv").toStdString();
    auto map = std::make_shared<ActivityMap>(with_bad.size());
    const ActivityScanner::Report report = scan(map, options(), {}, with_bad);
    EXPECT_NE(report.problems[3], "");
    EXPECT_EQ(report.problems[1], "");
    expectNear(map->stretches(1, {}), kTruth[1], 0.0, 1);
    EXPECT_TRUE(map->stretches(3, {}).empty());
}

} // namespace
