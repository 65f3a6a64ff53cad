// The image button's interaction state: faces for hover, press and Down, and OnClick2.
#include "ButtonHarness.h"

#include <QApplication>
#include <QKeyEvent>
#include <gtest/gtest.h>

using namespace button_test;

namespace {

struct Step {
    enum Kind { Press, Move, Release, Leave, Disable } kind;
    QPoint point{};
    Qt::MouseButton button = Qt::LeftButton;
};

struct Case {
    const char* name;
    std::vector<Step> steps;
    int clicks2;
    bool hover;
    bool pressed;
    QColor face; // what the next paint shows
};

class ButtonSequences : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override { faces.AttachTo(button); }
    SolidFaces faces;
    RecordingButton button;
};

void RunStep(TQrPNGButton& button, const Step& step) {
    switch (step.kind) {
    case Step::Press:
        Press(button, step.point, step.button);
        break;
    case Step::Move:
        Move(button, step.point, step.button);
        break;
    case Step::Release:
        Release(button, step.point, step.button);
        break;
    case Step::Leave: {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&button, &leave);
        break;
    }
    case Step::Disable:
        button.setEnabled(false);
        break;
    }
}

TEST_P(ButtonSequences, EndInTheirStateAndFace) {
    for (const Step& step : GetParam().steps)
        RunStep(button, step);
    EXPECT_EQ(button.clicks2, GetParam().clicks2);
    EXPECT_EQ(button.Hovered(), GetParam().hover);
    EXPECT_EQ(button.Pressed(), GetParam().pressed);
    EXPECT_EQ(PixelAt(Render(button), 15, 15), GetParam().face);
}

const QPoint kIn{15, 15};
const QPoint kOut{45, 15};
constexpr auto kNone = Qt::NoButton;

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
             kNormalFace},
        Case{"DisablingClearsPressAndHover",
             {{Step::Move, kIn, kNone}, {Step::Press, kIn}, {Step::Disable}},
             0,
             false,
             false,
             kNormalFace},
        Case{"DisabledIgnoresTheMouse",
             {{Step::Disable}, {Step::Move, kIn, kNone}, {Step::Press, kIn}, {Step::Release, kIn}},
             0,
             false,
             false,
             kNormalFace}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(QrPNGButtonFaces, DownShowsThePressedFaceRegardlessOfTheMouse) {
    SolidFaces faces;
    RecordingButton button;
    faces.AttachTo(button);
    button.SetDown(true);
    EXPECT_EQ(button.FaceIndex(), 1);
    EXPECT_EQ(PixelAt(Render(button), 15, 15), kClickFace);
    Move(button, kIn);
    EXPECT_EQ(PixelAt(Render(button), 15, 15), kClickFace);
    Move(button, kOut);
    EXPECT_EQ(PixelAt(Render(button), 15, 15), kClickFace);
}

TEST(QrPNGButtonKeyboard, NeverRaisesOnClick2) {
    RecordingButton button;
    button.show();
    button.setFocus();
    Move(button, kIn);
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent key(type, Qt::Key_Space, Qt::NoModifier, " ");
        QApplication::sendEvent(&button, &key);
    }
    EXPECT_EQ(button.clicks, 1); // the standard click still works from the keyboard
    EXPECT_EQ(button.clicks2, 0);
}

TEST(QrPNGButtonMouse, LeftClickRaisesBothClicksOnce) {
    RecordingButton button;
    Move(button, kIn);
    Press(button, kIn);
    Release(button, kIn);
    EXPECT_EQ(button.clicks, 1);
    EXPECT_EQ(button.clicks2, 1);
}

} // namespace
