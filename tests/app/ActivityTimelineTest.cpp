// The timeline's own maths and drawing, without a set: the bar's scale, the threads a scan may
// take beside playback, the lanes' heights and colours where they are given, and what a press and
// a move say.
#include "ActivityTimeline.h"

#include "ActivityScan.h"
#include "TPlayerDisplay.h"
#include "TimelineScale.h"

#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// At 673 px wide the bar starts at x 13 and has 215 columns of 3 px, so it ends at 13 + 645 = 658,
// and 30 of 60 s lies at 13 + 322.5 = 335.5. XOf holds a time past the end to the end, while
// ColumnOf gives nothing for a time outside the set.
TEST(TimelineScale, IsThePositionBarsScale) {
    const TimelineScale scale(673, 60);
    EXPECT_EQ(scale.Columns(), 215);
    EXPECT_EQ(scale.Left(), 13);
    EXPECT_EQ(scale.Right(), 13 + 3 * 215);
    EXPECT_EQ(scale.ColumnX(10), 43);
    EXPECT_DOUBLE_EQ(*scale.XOf(0.0), 13.0);
    EXPECT_DOUBLE_EQ(*scale.XOf(60.0), 658.0);
    EXPECT_DOUBLE_EQ(*scale.XOf(30.0), 335.5);
    EXPECT_DOUBLE_EQ(*scale.XOf(90.0), 658.0) << "past the end stays at the end";
    EXPECT_EQ(scale.ColumnOf(0.0), 0);
    // The end itself belongs to the last column, 214, although ColumnStart(215) is that same
    // moment.
    EXPECT_EQ(scale.ColumnOf(60.0), 214);
    EXPECT_EQ(scale.ColumnOf(-0.5), std::nullopt);
    EXPECT_EQ(scale.ColumnOf(60.5), std::nullopt);
    EXPECT_DOUBLE_EQ(scale.ColumnStart(215), 60.0);
    EXPECT_DOUBLE_EQ(scale.ColumnEnd(0), 60.0 / 215);
    // A press at x goes where the bar's press at x goes.
    for (const int x : {0, 13, 100, 336, 657, 700})
        EXPECT_EQ(scale.SecondsAt(x), TPlayerDisplay::BarSeconds(673, x, 60)) << x;
    EXPECT_EQ(scale.SecondsAt(336), 30);
    // Without columns or without a length no time has a place, so a caller must test the result
    // before using it.
    EXPECT_EQ(TimelineScale(20, 60).XOf(1.0), std::nullopt) << "no columns";
    EXPECT_EQ(TimelineScale(673, 0).ColumnOf(0.0), std::nullopt) << "no length";
}

struct ThreadsCase {
    const char* name;
    unsigned cores;
    std::vector<ActivityScan::Decoding> cells;
    unsigned threads;
};

class ScanThreads : public testing::TestWithParam<ThreadsCase> {};

TEST_P(ScanThreads, AreTheCoresPlaybackLeaves) {
    EXPECT_EQ(ActivityScan::ThreadsFor(GetParam().cores, GetParam().cells), GetParam().threads);
}

// A cell's cost is its pixels per second: CIF at 25 Hz is 352 * 288 * 25 = 2,534,400.
std::vector<ActivityScan::Decoding> Cells(int count, int width, int height, double rate_hz) {
    return std::vector<ActivityScan::Decoding>(static_cast<std::size_t>(count),
                                               {double(width) * height * rate_hz});
}

INSTANTIATE_TEST_SUITE_P(
    Rule, ScanThreads,
    testing::Values(
        // One core for the window, one for 16 CIF cells' decoding: 13 of 15 left.
        ThreadsCase{"SixteenCifOnFifteen", 15, Cells(16, 352, 288, 25), 13},
        ThreadsCase{"SixteenCifOnTwo", 2, Cells(16, 352, 288, 25), 1},
        ThreadsCase{"SixteenFullHdOnFifteen", 15, Cells(16, 1920, 1080, 25), 1},
        ThreadsCase{"FourHdAtThirty", 15, Cells(4, 1280, 720, 30), 11},
        ThreadsCase{"NothingPlaying", 15, {}, 14},
        ThreadsCase{"OneCore", 1, Cells(1, 176, 144, 10), 1}),
    [](const auto& info) { return std::string(info.param.name); });

class TimelineWidget : public testing::Test {
protected:
    void SetUp() override {
        // The width is that of the scale test and gives 215 columns, the number that Lane fills;
        // change one and the other has to follow.
        timeline.resize(673, ActivityTimeline::HeightFor(false, 0));
        timeline.SetDuration(60);
    }
    // Draws the widget anew at each call, so the colour belongs to the state at that moment.
    QColor At(int x, int y) { return timeline.grab().toImage().pixelColor(x, y); }
    // A lane of 215 columns, still and measured from every picture, active where asked.
    static ActivityTimeline::Lane Lane(std::vector<int> active, std::uint8_t level = 200) {
        ActivityTimeline::Lane lane(215, {0, ChannelActivity::Detail::Fine});
        for (const int column : active)
            lane[static_cast<std::size_t>(column)].level = level;
        return lane;
    }
    ActivityTimeline timeline;
};

TEST_F(TimelineWidget, HeightsFollowTheLanes) {
    EXPECT_EQ(ActivityTimeline::HeightFor(false, 6), 20);
    EXPECT_EQ(ActivityTimeline::HeightFor(true, 0), 20);
    // Lanes get thinner as they grow in number: 11 px apart for two, 9 for six and 4 for 32, with
    // 1 px between neighbours. There are 5 px above them and 3 below, so two lanes need 5 + 22 - 1
    // + 3 = 29 px.
    EXPECT_EQ(ActivityTimeline::HeightFor(true, 2), 5 + 2 * 11 - 1 + 3);
    EXPECT_EQ(ActivityTimeline::HeightFor(true, 6), 5 + 6 * 9 - 1 + 3);
    EXPECT_EQ(ActivityTimeline::HeightFor(true, 32), 5 + 32 * 4 - 1 + 3);
    timeline.SetLanes({Lane({}), Lane({}), Lane({})}, 100);
    // Giving lanes to a closed timeline leaves its height alone; opening it resizes the widget and
    // signals once.
    EXPECT_EQ(timeline.height(), 20);
    QSignalSpy changed(&timeline, &ActivityTimeline::ExpandedChanged);
    timeline.SetExpanded(true);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(timeline.height(), ActivityTimeline::HeightFor(true, 3));
    EXPECT_EQ(timeline.LaneBand(2), std::make_pair(5 + 2 * 11, 10));
}

TEST_F(TimelineWidget, DrawsActivityWhereTheLanesHaveIt) {
    ActivityTimeline::Lane first = Lane({10});
    // Column 30 is unmeasured in both lanes, since the closed view joins them and the other lane's
    // measure could otherwise show there.
    first[30].detail = ChannelActivity::Detail::None;
    first[40].level = 50; // below the threshold
    first[50].level = 200;
    first[50].detail = ChannelActivity::Detail::Coarse;
    ActivityTimeline::Lane second = Lane({100});
    second[30].detail = ChannelActivity::Detail::None;
    timeline.SetLanes({first, second}, 100);
    const TimelineScale scale = timeline.Scale();
    const int middle = ActivityTimeline::kTicksHeight + ActivityTimeline::kLaneHeight / 2;
    // Columns are 3 px wide, so one px in from ColumnX is the middle, clear of both neighbours.
    const QColor active = At(scale.ColumnX(10) + 1, middle);
    const QColor still = At(scale.ColumnX(20) + 1, middle);
    EXPECT_GT(active.green(), 200);
    EXPECT_LT(still.green(), 50);
    EXPECT_NE(At(scale.ColumnX(30) + 1, middle), still) << "not measured";
    EXPECT_NE(At(scale.ColumnX(40) + 1, middle), still) << "a stir below the threshold";
    EXPECT_LT(At(scale.ColumnX(40) + 1, middle).green(), active.green());
    EXPECT_NE(At(scale.ColumnX(50) + 1, middle), active) << "coarse";
    EXPECT_EQ(At(scale.ColumnX(100) + 1, middle), active) << "one lane holds every channel's";

    // Opened, each channel keeps to its own band: column 10 is active in the first only, column
    // 100 in the second only.
    timeline.SetExpanded(true);
    const auto [top0, height0] = timeline.LaneBand(0);
    const auto [top1, height1] = timeline.LaneBand(1);
    EXPECT_EQ(At(scale.ColumnX(10) + 1, top0 + height0 / 2), active);
    EXPECT_EQ(At(scale.ColumnX(10) + 1, top1 + height1 / 2), still);
    EXPECT_EQ(At(scale.ColumnX(100) + 1, top1 + height1 / 2), active);
    EXPECT_EQ(At(scale.ColumnX(100) + 1, top0 + height0 / 2), still);
}

TEST_F(TimelineWidget, DrawsThePositionTheMarksAndTheRangeOnTheBarsScale) {
    timeline.SetLanes({Lane({})}, 100);
    const TimelineScale scale = timeline.Scale();
    const int middle = ActivityTimeline::kTicksHeight + ActivityTimeline::kLaneHeight / 2;
    const QColor still = At(scale.ColumnX(5) + 1, middle);
    timeline.SetPosition(30.0);
    // 30 s lies at x 335.5, and the white line covers pixel 335.
    EXPECT_EQ(At(335, middle), QColor(255, 255, 255));
    timeline.SetMarks({12.0});
    EXPECT_EQ(At(scale.ColumnX(*scale.ColumnOf(12.0)), 1), QColor(255, 176, 32));
    timeline.SetRange(std::make_pair(40.0, 50.0));
    // 45 s is inside the range, in column 161, and far from the position's line. The lane is still
    // throughout, so without a range this column has the same colour as column 5.
    const QColor ranged = At(scale.ColumnX(*scale.ColumnOf(45.0)) + 1, middle);
    EXPECT_NE(ranged, still);
    EXPECT_GT(ranged.blue(), still.blue());
    timeline.SetRange(std::nullopt);
    EXPECT_EQ(At(scale.ColumnX(*scale.ColumnOf(45.0)) + 1, middle), still);
}

TEST_F(TimelineWidget, APressGoesWhereTheBarsWouldAndTheArrowOpensTheLanes) {
    QSignalSpy pressed(&timeline, &ActivityTimeline::Pressed);
    QSignalSpy hovered(&timeline, &ActivityTimeline::Hovered);
    // 336 is 323 px into the bar's 645, or 30.05 s, which is sent as the whole second 30.
    QTest::mouseClick(&timeline, Qt::LeftButton, Qt::NoModifier, QPoint(336, 10));
    ASSERT_EQ(pressed.count(), 1);
    EXPECT_EQ(pressed.at(0).at(0).toInt(), 30);
    // x 5 is left of the bar's start at 13, where the arrow is.
    QTest::mouseClick(&timeline, Qt::LeftButton, Qt::NoModifier, QPoint(5, 10));
    EXPECT_EQ(pressed.count(), 1) << "the arrow does not seek";
    EXPECT_TRUE(timeline.Expanded());
    // Sent straight to the widget, so the handler has run by the next line and no real pointer is
    // needed. x 658 is the bar's right end and so means 60 s; the Shift key must come along with
    // it.
    QMouseEvent move(QEvent::MouseMove, QPointF(658, 8), timeline.mapToGlobal(QPointF(658, 8)),
                     Qt::NoButton, Qt::NoButton, Qt::ShiftModifier);
    QApplication::sendEvent(&timeline, &move);
    ASSERT_EQ(hovered.count(), 1);
    EXPECT_EQ(hovered.at(0).at(0).toInt(), 60);
    EXPECT_EQ(hovered.at(0).at(1).value<Qt::KeyboardModifiers>(), Qt::ShiftModifier);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&timeline, &leave);
    ASSERT_EQ(hovered.count(), 2);
    // When the pointer leaves, -1 is sent, because 0 would be a time in the set.
    EXPECT_EQ(hovered.at(1).at(0).toInt(), -1);
}

TEST_F(TimelineWidget, SaysHowFarTheMeasuringHasCome) {
    timeline.SetLanes({Lane({})}, 100);
    const QImage before = timeline.grab().toImage();
    timeline.SetProgress(0.5);
    const QImage during = timeline.grab().toImage();
    EXPECT_NE(before, during);
    // Half done reaches to about the middle of the 673 px: x 100 is well inside the filled part
    // and x 500 well past it.
    EXPECT_GT(during.pixelColor(100, timeline.height() - 1).green(), 200) << "the bar of progress";
    EXPECT_LT(during.pixelColor(500, timeline.height() - 1).green(), 100);
    timeline.SetProgress(std::nullopt);
    // Comparing the whole picture shows that nothing of the progress bar stays behind once it is
    // taken away.
    EXPECT_EQ(timeline.grab().toImage(), before);
}

} // namespace
