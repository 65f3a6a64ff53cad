// The position bar's hover: the second a press would go to while the pointer is over the bar's
// band, -1 once it leaves the band or the control, each change told once; nothing painted.
#include "DisplayHarness.h"

#include <gtest/gtest.h>

using namespace display_test;

namespace {

// Plays mouse steps over a 3600-second bar and compares the seconds announced with hand-worked
// lists. SetUp connects OnHoverPlayPos last, so hovered holds only what a test's own calls cause.
// HoverCases then sets type and positioner, performs the steps and checks both the list and the
// repaint count. BarScale checks the arithmetic alone, through static functions.
class PlayerDisplayHover : public ::testing::Test {
protected:
    void SetUp() override {
        ConfigureLikeMainWindow(display);
        display.SetDuration(3600);
        display.SetType(0);
        Render(display);
        QObject::connect(&display, &TPlayerDisplay::OnHoverPlayPos,
                         [this](TPlayerDisplay*, int seconds) { hovered.push_back(seconds); });
    }
    // Declared before the display, so the table is saved before SetUp configures it and restored
    // after the display is gone.
    ButtonTableGuard guard;
    CountingDisplay display;
    std::vector<int> hovered;
};

struct HoverCase {
    const char* name;
    int type;
    bool positioner;
    std::vector<widget_test::MouseStep> steps;
    std::vector<int> hovered;
};

class HoverCases : public PlayerDisplayHover, public ::testing::WithParamInterface<HoverCase> {};

TEST_P(HoverCases, TellTheSecondAPressWouldGoTo) {
    display.SetType(GetParam().type);
    display.SetPositioner(GetParam().positioner);
    // Read after the setters, so a repaint they request is not counted against the hover.
    const int before = display.invalidations;
    for (const widget_test::MouseStep& step : GetParam().steps)
        Perform(display, step);
    EXPECT_EQ(hovered, GetParam().hovered);
    EXPECT_EQ(display.invalidations, before) << "a hover paints nothing";
}

using Step = widget_test::MouseStep;

// Rows 88 and 99 lie in the band, 87 and 100 outside; going from 87 to 100 stays outside, hence
// one -1.
INSTANTIATE_TEST_SUITE_P(
    Bar, HoverCases,
    ::testing::Values(
        // Width 673: x 336 goes to 1802, as a press there does; x 13 to 0, x 658 to the end.
        HoverCase{"OverTheBand",
                  0,
                  true,
                  {{Step::Move, {336, 90}}, {Step::Move, {13, 88}}, {Step::Move, {658, 99}}},
                  {1802, 0, 3600}},
        HoverCase{
            "SameSecondOnce", 1, true, {{Step::Move, {336, 90}}, {Step::Move, {336, 95}}}, {1802}},
        HoverCase{"OffTheBand",
                  0,
                  true,
                  {{Step::Move, {336, 90}}, {Step::Move, {336, 87}}, {Step::Move, {336, 100}}},
                  {1802, -1}},
        HoverCase{
            "LeavingTheControl", 0, true, {{Step::Move, {336, 90}}, {Step::Leave}}, {1802, -1}},
        HoverCase{"NotWhileItTakesNoPress", 2, true, {{Step::Move, {336, 90}}}, {}},
        HoverCase{"NotWithoutTheBar", 0, false, {{Step::Move, {336, 90}}}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BarScale, SecondsAtAPointAreThoseOfAPress) {
    EXPECT_EQ(TPlayerDisplay::BarColumns(673), 215);
    // (336 - 13) / (3 * 215) of 3600 is 1802.8, expected as 1802.
    EXPECT_EQ(TPlayerDisplay::BarSeconds(673, 336, 3600), 1802);
    EXPECT_EQ(TPlayerDisplay::BarSeconds(673, 0, 3600), 0);
    EXPECT_EQ(TPlayerDisplay::BarSeconds(673, 700, 3600), 3600);
    // Width 28 leaves (28 - 26) / 3 = 0 columns, so there is no second to give.
    EXPECT_EQ(TPlayerDisplay::BarSeconds(28, 10, 3600), std::nullopt);
}

} // namespace
