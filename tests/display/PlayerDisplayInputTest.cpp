// Mouse input of the transport strip: hit circles, the button state machine and bar presses.
#include "DisplayHarness.h"

#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace display_test;

namespace {

// Buttons are configured and painted before any input, since a press is tested against the painted
// layout. Tests that change the button layout have to render again before the new positions count.
class PlayerDisplayInput : public ::testing::Test {
protected:
    void SetUp() override {
        ConfigureLikeMainWindow(display);
        Render(display); // hit-testing follows the layout last painted
    }
    // Declared first, so it saves the shared button table before SetUp changes it and restores it
    // after the log and display are gone.
    ButtonTableGuard guard;
    CountingDisplay display;
    EventLog log{display};
};

struct HitCase {
    const char* name;
    QPoint point;
    std::vector<std::string> events;
};

class HitCircles : public PlayerDisplayInput, public ::testing::WithParamInterface<HitCase> {};

// A distance equal to the radius is already outside. For the diagonal, 18 and 24 give 324 + 576 =
// 900 = 30 squared and miss, while 18 and 23 give 853 and hit.
TEST_P(HitCircles, PressIsInsideOnlyStrictlyWithinTheRadius) {
    Press(display, GetParam().point);
    EXPECT_EQ(log.events, GetParam().events);
}

using Events = std::vector<std::string>;

// Entry 0 centres at client (125, 44) with radius 19, entry 1 at (185, 43) with radius 30.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, HitCircles,
    ::testing::Values(HitCase{"CentreOfPlay", {185, 43}, Events{"press 1"}},
                      HitCase{"PlayRightAtRadius", {215, 43}, Events{}},
                      HitCase{"PlayRightInside", {214, 43}, Events{"press 1"}},
                      HitCase{"PlayTopAtRadius", {185, 13}, Events{}},
                      HitCase{"PlayTopInside", {185, 14}, Events{"press 1"}},
                      HitCase{"PlayDiagonalAtRadius", {185 + 18, 43 + 24}, Events{}},
                      HitCase{"PlayDiagonalInside", {185 + 18, 43 + 23}, Events{"press 1"}},
                      HitCase{"BackLeftAtRadius", {106, 44}, Events{}},
                      HitCase{"BackLeftInside", {107, 44}, Events{"press 0"}},
                      HitCase{"StopCentre", {246, 44}, Events{"press 2"}},
                      HitCase{"ForwardCentre", {290, 44}, Events{"press 3"}},
                      HitCase{"FifthEntryNeverReacts", {334, 44}, Events{}},
                      HitCase{"Between", {155, 75}, Events{}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerDisplayInput, LargeCirclesAreTestedWithoutOverflow) {
    // Squares of these distances exceed 32 bits.
    display.SetButton(0, 70000, 41, 70000, 3, 0, 0);
    Press(display, QPoint(150, 44));
    Press(display, QPoint(99, 44));
    EXPECT_EQ(log.events, Events{"press 0"});
}

using Step = widget_test::MouseStep;

// One scripted run of mouse steps with the events it must raise. Entry 1 is the only button whose
// final state is checked: 0 when the pointer was last seen away from it, 1 when it was last seen
// over it.
struct SequenceCase {
    const char* name;
    std::vector<Step> steps;
    Events events;
    int final_state; // of entry 1
};

class ButtonSequences : public PlayerDisplayInput,
                        public ::testing::WithParamInterface<SequenceCase> {};

TEST_P(ButtonSequences, RaiseTheirEventsInOrder) {
    for (const Step& step : GetParam().steps)
        widget_test::Perform(display, step);
    EXPECT_EQ(log.events, GetParam().events);
    // The state is read from the shared table rather than the display, so it shows what the next
    // paint or mouse step will start from.
    EXPECT_EQ(DisplayButtons[1].State, GetParam().final_state);
}

const QPoint kPlay{185, 43};
// Inside the control but clear of the circles and the bar, so moving here only ends a hover or a
// press.
const QPoint kAway{400, 20};
// Beyond the 673 x 110 area, as when the mouse is dragged out with a button held.
const QPoint kFarOutside{-200, 500};

// A release over the button raises click before release. Leaving while held raises release without
// click, and coming back raises press again. The release relies on the state left by the last
// move, not on its own position, so a release elsewhere without a move still clicks.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, ButtonSequences,
    ::testing::Values(
        SequenceCase{"Click",
                     {{Step::Press, kPlay}, {Step::Release, kPlay}},
                     {"press 1", "click 1", "release 1"},
                     1},
        SequenceCase{"PressMoveOutRelease",
                     {{Step::Press, kPlay}, {Step::Move, kAway}, {Step::Release, kAway}},
                     {"press 1", "release 1"},
                     0},
        SequenceCase{
            "ReleasedOutsideTheControl",
            {{Step::Press, kPlay}, {Step::Move, kFarOutside}, {Step::Release, kFarOutside}},
            {"press 1", "release 1"},
            0},
        SequenceCase{"OutAndBackIn",
                     {{Step::Press, kPlay},
                      {Step::Move, kAway},
                      {Step::Move, kPlay},
                      {Step::Release, kPlay}},
                     {"press 1", "release 1", "press 1", "click 1", "release 1"},
                     1},
        SequenceCase{
            "RightButton",
            {{Step::Press, kPlay, Qt::RightButton}, {Step::Release, kPlay, Qt::RightButton}},
            {"press 1", "click 1", "release 1"},
            1},
        SequenceCase{
            "MiddleButton",
            {{Step::Press, kPlay, Qt::MiddleButton}, {Step::Release, kPlay, Qt::MiddleButton}},
            {"press 1", "click 1", "release 1"},
            1},
        SequenceCase{"ReleaseDoesNotTestThePointer",
                     {{Step::Press, kPlay}, {Step::Release, kAway}},
                     {"press 1", "click 1", "release 1"},
                     1},
        SequenceCase{"HoverInAndOut",
                     {{Step::Move, kPlay, Qt::NoButton}, {Step::Move, kAway, Qt::NoButton}},
                     {},
                     0},
        SequenceCase{"HoverStaysAfterLeavingWithoutAMove",
                     {{Step::Move, kPlay, Qt::NoButton}, {Step::Leave, kPlay}},
                     {},
                     1},
        SequenceCase{"ReleaseWithNothingPressed",
                     {{Step::Move, kPlay, Qt::NoButton}, {Step::Release, kPlay}},
                     {},
                     1},
        SequenceCase{
            "SecondPressWhileHeld",
            {{Step::Press, kPlay}, {Step::Press, kPlay, Qt::RightButton}, {Step::Release, kPlay}},
            {"press 1", "press 1", "click 1", "release 1"},
            1}),
    [](const auto& info) { return std::string(info.param.name); });

// A repaint is requested only when a state really changes, so idle mouse movement costs no
// painting.
TEST_F(PlayerDisplayInput, StateChangesRequestOneRepaintPerEvent) {
    struct Case {
        Step step;
        int requests;
    };
    // The rows share one display and run in order, each starting from the state the previous one
    // left. Reordering them changes the expected counts.
    const Case cases[] = {
        {{Step::Move, kAway, Qt::NoButton}, 0}, // nothing changes
        {{Step::Move, kPlay, Qt::NoButton}, 1}, // 0 -> 1
        {{Step::Move, kPlay, Qt::NoButton}, 0}, // stays 1
        {{Step::Release, kPlay}, 0},            // nothing pressed
        {{Step::Move, kAway, Qt::NoButton}, 1}, // 1 -> 0
    };
    for (const Case& c : cases) {
        const int before = display.invalidations;
        widget_test::Perform(display, c.step);
        EXPECT_EQ(display.invalidations - before, c.requests);
    }
    // The last row left the button at state 0, so this press covers hover and press in one step,
    // yet must ask for a single repaint.
    const int before = display.invalidations;
    Press(display, kPlay);
    EXPECT_EQ(display.invalidations - before, 1);
}

// The lock holds back repaints only; events still go out at once and in the usual order.
TEST_F(PlayerDisplayInput, StateChangesUnderTheUpdateLockRequestNoRepaint) {
    display.BeginUpdate();
    const int before = display.invalidations;
    Press(display, kPlay);
    Release(display, kPlay);
    EXPECT_EQ(display.invalidations, before);
    EXPECT_EQ(log.events, (Events{"press 1", "click 1", "release 1"}));
}

struct BarCase {
    const char* name;
    int width;
    QPoint point;
    int type;
    bool positioner;
    int duration_s;
    Events events;
};

class PositionBarPress : public PlayerDisplayInput,
                         public ::testing::WithParamInterface<BarCase> {};

// Nothing is rendered after the setters, so the bar has to honour the new width, type, positioner
// and duration without waiting for a paint.
TEST_P(PositionBarPress, SeeksOnlyInsideTheBand) {
    const BarCase& c = GetParam();
    display.resize(c.width, 110);
    display.SetType(c.type);
    display.SetPositioner(c.positioner);
    display.SetDuration(c.duration_s);
    Press(display, c.point);
    EXPECT_EQ(log.events, c.events);
}

// The results fit a bar from x 13 to width - 15, here 658: (336 - 13) x 3600 / 645 = 1802.8, cut
// to 1802. Positions beyond either end are clamped to 0 or the duration. The band covers y 88 to
// 99 inclusive. At width 28 the bar has no length and ignores the press; at 29 it is one pixel
// long.
INSTANTIATE_TEST_SUITE_P(
    Width673, PositionBarPress,
    ::testing::Values(BarCase{"LeftEdge", 673, {13, 90}, 0, true, 3600, {"seek 0"}},
                      BarCase{"LeftOfBar", 673, {2, 90}, 0, true, 3600, {"seek 0"}},
                      BarCase{"RightEdge", 673, {658, 90}, 0, true, 3600, {"seek 3600"}},
                      BarCase{"RightOfBar", 673, {670, 90}, 1, true, 3600, {"seek 3600"}},
                      BarCase{"Middle", 673, {336, 90}, 0, true, 3600, {"seek 1802"}},
                      BarCase{"AboveBand", 673, {336, 87}, 0, true, 3600, {}},
                      BarCase{"TopOfBand", 673, {336, 88}, 0, true, 3600, {"seek 1802"}},
                      BarCase{"BottomOfBand", 673, {336, 99}, 1, true, 3600, {"seek 1802"}},
                      BarCase{"BelowBand", 673, {336, 100}, 0, true, 3600, {}},
                      BarCase{"NoIndicator", 673, {336, 90}, -1, true, 3600, {}},
                      BarCase{"Hourglass", 673, {336, 90}, 2, true, 3600, {}},
                      BarCase{"OtherType", 673, {336, 90}, 5, true, 3600, {}},
                      BarCase{"PositionerOff", 673, {336, 90}, 0, false, 3600, {}},
                      BarCase{"DurationZero", 673, {336, 90}, 0, true, 0, {"seek 0"}},
                      BarCase{"TooNarrowForDots", 28, {20, 90}, 0, true, 3600, {}},
                      BarCase{"NarrowestBar", 29, {16, 90}, 0, true, 3600, {"seek 3600"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The centre lands at client (100, 89 + 3 = 92), inside the band. The button event comes first,
// then the seek to (100 - 13) x 673 / 645 = 90.8, cut to 90.
TEST_F(PlayerDisplayInput, ButtonPressOverTheBarAlsoSeeks) {
    // Buttons low enough to reach the bar band both press and seek.
    display.SetButton(0, 0, 89, 19, 3, 0, 0);
    display.SetDuration(673);
    Press(display, QPoint(100, 92));
    EXPECT_EQ(log.events, (Events{"press 0", "seek 90"}));
}

// The seek happens on the press alone; neither the drag nor the release adds another.
TEST_F(PlayerDisplayInput, MovingWithAButtonHeldDoesNotSeek) {
    display.SetDuration(3600);
    Press(display, QPoint(336, 90));
    Move(display, QPoint(500, 90), Qt::LeftButton);
    Release(display, QPoint(500, 90));
    EXPECT_EQ(log.events, (Events{"seek 1802"}));
}

// The two codes differ, 4 as the alternate and 3 as the regular one, so a mix-up would show in the
// event text.
TEST_F(PlayerDisplayInput, AlternateCodesAreStoredButNotReported) {
    display.SetButton(3, 190, 41, 19, 3, 4, 3);
    Press(display, QPoint(290, 44));
    Release(display, QPoint(290, 44));
    EXPECT_EQ(DisplayButtons[3].AltCode, 4);
    EXPECT_EQ(log.events, (Events{"press 3", "click 3", "release 3"}));
}

TEST_F(PlayerDisplayInput, HitTestingFollowsTheLastPaint) {
    // Turns the bar off, because the later press at y 90 would otherwise fall in its band and add
    // a seek.
    display.SetType(-1);
    display.SetButtonTop(50);
    Press(display, kPlay); // the old layout still holds until the next paint
    EXPECT_EQ(log.events, (Events{"press 1"}));
    // Ends the press before the layout changes, so the checks after the render start with no
    // button held.
    Release(display, kPlay);
    log.events.clear();
    Render(display);
    // Entry 1 sits 40 below the button top, so its centre moves from y 43 to y 90. The old point
    // is now 47 away, beyond the radius of 30.
    Press(display, kPlay);
    EXPECT_EQ(log.events, Events{});
    Press(display, QPoint(185, 90));
    EXPECT_EQ(log.events, (Events{"press 1"}));
}

TEST_F(PlayerDisplayInput, PressTakesTheInputFocus) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* edit = new QLineEdit(&window);
    layout->addWidget(edit);
    display.setParent(&window);
    layout->addWidget(&display);
    window.show();
    QApplication::setActiveWindow(&window);
    // The line edit holds the focus first, so the display can only have it afterwards by taking
    // it.
    edit->setFocus();
    ASSERT_TRUE(edit->hasFocus());
    Render(display);
    // This point is outside the circles and the band, which shows that the focus does not depend
    // on hitting something.
    Press(display, QPoint(5, 5));
    EXPECT_TRUE(display.hasFocus());
    layout->removeWidget(&display);
    // The display is a fixture member, so it has to leave the local window before that window's
    // destructor deletes its children.
    display.setParent(nullptr);
}

} // namespace
