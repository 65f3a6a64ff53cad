// Defaults of the image button and how it follows its parent.
#include "ButtonHarness.h"

#include <QMenu>
#include <gtest/gtest.h>

using namespace button_test;

namespace {

// A fresh button has no parent, picture or caption, so these values come from the constructor
// alone.
TEST(QrPNGButtonDefaults, AfterConstruction) {
    TQrPNGButton button;
    EXPECT_EQ(button.size(), QSize(30, 30));
    EXPECT_EQ(button.Caption(), QString());
    EXPECT_EQ(button.DownColor(), QColor(Qt::black));
    EXPECT_FALSE(button.Down());
    EXPECT_TRUE(button.DrawFocusRect());
    EXPECT_TRUE(button.InterpretPrefix());
    EXPECT_FALSE(button.ImageWidthAdjust());
    EXPECT_EQ(button.LoadFromResource(), 0);
    EXPECT_TRUE(button.ImgAt().isNull());
    EXPECT_EQ(button.ImgNormal(), nullptr);
    EXPECT_EQ(button.ImgClick(), nullptr);
    EXPECT_EQ(button.ImgOver(), nullptr);
    EXPECT_TRUE(button.TabStop());
    EXPECT_FALSE(button.Cancel());
    EXPECT_EQ(button.ModalResult(), 0);
    EXPECT_EQ(button.PopupMenu(), nullptr);
    EXPECT_EQ(button.Anchors(), TAnchor::Left | TAnchor::Top);
    EXPECT_FALSE(button.Hovered());
    EXPECT_FALSE(button.Pressed());
    EXPECT_EQ(button.FaceIndex(), 0);
    // With this attribute Qt does not erase the background first, so painting has to cover every
    // pixel itself, including those no face reaches.
    EXPECT_TRUE(button.testAttribute(Qt::WA_OpaquePaintEvent));
}

// The button does not own the component, so its pointer must become null when the component dies.
// The second render would otherwise reach a deleted object.
TEST(QrPNGButtonReferences, AComponentDeletedFirstIsForgotten) {
    RecordingButton button;
    auto component = std::make_unique<TPNGComponent>();
    component->SetImage(Solid(QSize(30, 30), kNormalFace));
    button.SetImgNormal(component.get());
    EXPECT_EQ(PixelAt(Render(button), 5, 5), kNormalFace);
    component.reset();
    EXPECT_EQ(button.ImgNormal(), nullptr);
    EXPECT_EQ(PixelAt(Render(button), 5, 5), kPanel);
}

// The right gap is 673 - 624 = 49 and the bottom gap 110 - 30 = 80. Right alone moves the button
// to 800 - 49 - 24 = 727; with Left it stretches to 800 - 49 - 600 = 151. Top with Bottom gives a
// height of 150 - 80 - 6 = 64.
TEST(QrPNGButtonAnchors, KeepDistancesToTheAnchoredEdges) {
    struct Case {
        TAnchors anchors;
        QRect expected; // button at (600, 6) 24 x 24 in a 673 x 110 parent grown to 800 x 150
    };
    const Case cases[] = {
        {TAnchor::Left | TAnchor::Top, QRect(600, 6, 24, 24)},
        {TAnchor::Right | TAnchor::Top, QRect(727, 6, 24, 24)},
        {TAnchor::Left | TAnchor::Right, QRect(600, 6, 151, 24)},
        {TAnchor::Bottom | TAnchor::Left, QRect(600, 46, 24, 24)},
        {TAnchor::Top | TAnchor::Bottom | TAnchor::Right, QRect(727, 6, 24, 64)},
    };
    for (const Case& c : cases) {
        QWidget parent;
        parent.resize(673, 110);
        // Qt holds back resize events for hidden widgets, so the parent has to be visible for the
        // later resize to reach the button at once.
        parent.show();
        TQrPNGButton button(&parent);
        button.setGeometry(600, 6, 24, 24);
        button.SetAnchors(c.anchors);
        parent.resize(800, 150);
        EXPECT_EQ(button.geometry(), c.expected) << c.anchors.toInt();
    }
}

// StrongFocus accepts both Tab and clicks, so switching the tab stop off also stops a click from
// giving focus.
TEST(QrPNGButtonTabStop, SwitchesKeyboardFocus) {
    TQrPNGButton button;
    button.SetTabStop(false);
    EXPECT_EQ(button.focusPolicy(), Qt::NoFocus);
    button.SetTabStop(true);
    EXPECT_EQ(button.focusPolicy(), Qt::StrongFocus);
}

} // namespace
