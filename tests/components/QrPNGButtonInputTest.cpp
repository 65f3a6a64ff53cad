// The image button's interaction state: faces for hover, press and Down, and OnClick2.
#include "ButtonHarness.h"

#include <QApplication>
#include <QKeyEvent>
#include <gtest/gtest.h>

using namespace button_test;

namespace {

using Step = widget_test::MouseStep;

struct Case {
    // Becomes part of the test's name, so it must be unique and made of letters, digits and
    // underscores.
    const char* name;
    std::vector<Step> steps;
    // This and the following values are compared once, after the last step; states in between need
    // a case of their own with fewer steps.
    int clicks2;
    bool hover;
    bool pressed;
    QColor face; // what the next paint shows
};

class ButtonSequences : public ::testing::TestWithParam<Case> {
protected:
    // Each case gets a new button with nothing hovered or pressed. The faces are declared before
    // the button, so they outlive it.
    void SetUp() override { faces.AttachTo(button); }
    SolidFaces faces;
    RecordingButton button;
};

TEST_P(ButtonSequences, EndInTheirStateAndFace) {
    for (const Step& step : GetParam().steps)
        widget_test::Perform(button, step);
    EXPECT_EQ(button.clicks2, GetParam().clicks2);
    EXPECT_EQ(button.Hovered(), GetParam().hover);
    EXPECT_EQ(button.Pressed(), GetParam().pressed);
    // Paints the button anew and reads its middle, where each face has one known colour.
    EXPECT_EQ(PixelAt(Render(button), 15, 15), GetParam().face);
}

// The middle of a 30 x 30 face, and a point 15 to the right of its edge at the same height.
const QPoint kIn{15, 15};
const QPoint kOut{45, 15};
constexpr auto kNone = Qt::NoButton;

// The face follows from two flags: pressed and hovered shows the click face, hovered alone the
// over face, anything else the normal one. In PressedAndMovedOutShowsNormal the press is kept
// while hover is lost, so coming back and releasing still clicks, as OutAndBackIn shows. A left
// press counts only if a move or enter has set hover before it. The edge is inclusive: x = 30 is
// inside and 31 is not.
INSTANTIATE_TEST_SUITE_P(
    Clicks, ButtonSequences,
    ::testing::Values(
        Case{"Untouched", {}, 0, false, false, kNormalFace},
        Case{"HoverShowsOverFace", {{Step::Move, kIn, kNone}}, 0, true, false, kOverFace},
        Case{"HoverThenLeaveWindow",
             {{Step::Move, kIn, kNone}, {Step::Leave}},
             0,
             false,
             false,
             kNormalFace},
        Case{"HoverThenMoveOut",
             {{Step::Move, kIn, kNone}, {Step::Move, kOut, kNone}},
             0,
             false,
             false,
             kNormalFace},
        Case{"PressedInside",
             {{Step::Move, kIn, kNone}, {Step::Press, kIn}},
             0,
             true,
             true,
             kClickFace},
        Case{"Click",
             {{Step::Move, kIn, kNone}, {Step::Press, kIn}, {Step::Release, kIn}},
             1,
             true,
             false,
             kOverFace},
        Case{"PressedAndMovedOutShowsNormal",
             {{Step::Move, kIn, kNone}, {Step::Press, kIn}, {Step::Move, kOut, Qt::LeftButton}},
             0,
             false,
             true,
             kNormalFace},
        Case{"ReleasedOutside",
             {{Step::Move, kIn, kNone},
              {Step::Press, kIn},
              {Step::Move, kOut, Qt::LeftButton},
              {Step::Release, kOut}},
             0,
             false,
             false,
             kNormalFace},
        Case{"OutAndBackIn",
             {{Step::Move, kIn, kNone},
              {Step::Press, kIn},
              {Step::Move, kOut, Qt::LeftButton},
              {Step::Move, kIn, Qt::LeftButton},
              {Step::Release, kIn}},
             1,
             true,
             false,
             kOverFace},
        Case{"RightButtonChangesNothing",
             {{Step::Move, kIn, kNone},
              {Step::Press, kIn, Qt::RightButton},
              {Step::Release, kIn, Qt::RightButton}},
             0,
             true,
             false,
             kOverFace},
        Case{"RightReleaseDoesNotEndALeftPress",
             {{Step::Move, kIn, kNone}, {Step::Press, kIn}, {Step::Release, kIn, Qt::RightButton}},
             0,
             true,
             true,
             kClickFace},
        Case{"ReleaseWithoutPress",
             {{Step::Move, kIn, kNone}, {Step::Release, kIn}},
             0,
             true,
             false,
             kOverFace},
        Case{"PressWithoutHoverIsNoClick",
             {{Step::Press, kIn}, {Step::Release, kIn}},
             0,
             false,
             false,
             kNormalFace},
        Case{"EnterShowsOverFace", {{Step::Enter, kIn}}, 0, true, false, kOverFace},
        // Back from a dialog with the pointer resting on the button: no move comes first.
        Case{"ClickAfterEnterWithoutMove",
             {{Step::Move, kIn, kNone},
              {Step::Leave},
              {Step::Enter, kIn},
              {Step::Press, kIn},
              {Step::Release, kIn}},
             1,
             true,
             false,
             kOverFace},
        Case{"RightEdgeCountsAsInside",
             {{Step::Move, QPoint(30, 30), kNone}},
             0,
             true,
             false,
             kOverFace},
        Case{"PastTheEdgeIsOutside",
             {{Step::Move, kIn, kNone}, {Step::Move, QPoint(31, 15), kNone}},
             0,
             false,
             false,
             kNormalFace},
        Case{"NegativeIsOutside",
             {{Step::Move, QPoint(-1, 0), kNone}},
             0,
             false,
             false,
             kNormalFace}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(QrPNGButtonEnabled, DisablingClearsPressAndHover) {
    SolidFaces faces;
    RecordingButton button;
    faces.AttachTo(button);
    Move(button, kIn);
    Press(button, kIn);
    // Disabled in the middle of a press: both flags must go at once, without waiting for another
    // mouse event.
    button.setEnabled(false);
    EXPECT_FALSE(button.Hovered());
    EXPECT_FALSE(button.Pressed());
    EXPECT_EQ(PixelAt(Render(button), 15, 15), kNormalFace);
    // The late end of the abandoned press must not count as a click.
    Release(button, kIn);
    EXPECT_EQ(button.clicks2, 0);
}

TEST(QrPNGButtonEnabled, DisabledButtonIgnoresTheMouse) {
    SolidFaces faces;
    RecordingButton button;
    faces.AttachTo(button);
    button.setEnabled(false);
    // The same steps click once on an enabled button, so the zero below is due to the disabling.
    for (const Step& step :
         {Step{Step::Move, kIn, Qt::NoButton}, Step{Step::Press, kIn}, Step{Step::Release, kIn}})
        widget_test::Perform(button, step);
    EXPECT_FALSE(button.Hovered());
    EXPECT_FALSE(button.Pressed());
    EXPECT_EQ(button.clicks2, 0);
    // A disabled button shows the normal face in its plain colour, not greyed.
    EXPECT_EQ(PixelAt(Render(button), 15, 15), kNormalFace);
}

TEST(QrPNGButtonFaces, DownShowsThePressedFaceRegardlessOfTheMouse) {
    SolidFaces faces;
    RecordingButton button;
    faces.AttachTo(button);
    button.SetDown(true);
    // Index 1 is the pressed face, here reached without any mouse event.
    EXPECT_EQ(button.FaceIndex(), 1);
    EXPECT_EQ(PixelAt(Render(button), 15, 15), kClickFace);
    // Neither hovering nor leaving may replace the face while Down is set; the over face would
    // otherwise appear at this move.
    Move(button, kIn);
    EXPECT_EQ(PixelAt(Render(button), 15, 15), kClickFace);
    Move(button, kOut);
    EXPECT_EQ(PixelAt(Render(button), 15, 15), kClickFace);
}

TEST(QrPNGButtonKeyboard, NeverRaisesOnClick2) {
    RecordingButton button;
    button.show();
    button.setFocus();
    // The pointer rests on the button, so a missing hover cannot be the reason that OnClick2 stays
    // silent.
    Move(button, kIn);
    // Pressing and releasing the space bar make one click together, hence the count of 1 for two
    // events.
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent key(type, Qt::Key_Space, Qt::NoModifier, " ");
        QApplication::sendEvent(&button, &key);
    }
    EXPECT_EQ(button.clicks, 1); // the standard click still works from the keyboard
    EXPECT_EQ(button.clicks2, 0);
}

// No faces are attached here, so clicking does not depend on having images. The two signals are
// counted apart to show that neither is raised twice.
TEST(QrPNGButtonMouse, LeftClickRaisesBothClicksOnce) {
    RecordingButton button;
    Move(button, kIn);
    Press(button, kIn);
    Release(button, kIn);
    EXPECT_EQ(button.clicks, 1);
    EXPECT_EQ(button.clicks2, 1);
}

} // namespace
