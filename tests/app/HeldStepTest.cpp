// A step key held down in the main window: the press steps and is logged, each repeat that finds
// the cells showing the last step steps again, and letting the key go writes one line for all the
// repeats; the screen says where every step went.
#include "OnScreenMessage.h"
#include "ScreenGrid.h"
#include "WindowTestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <gtest/gtest.h>

using namespace windowtest;

namespace {

struct HeldCase {
    const char* label;
    Qt::Key key;
    const char* text;
    QStringList lines; // logged from the press to the release, and nothing else
    double position_s; // where the cells stand after the release
    QString shown;     // the last step's words on screen
};

class HeldStepTest : public WindowFixture, public testing::WithParamInterface<HeldCase> {
protected:
    // A key event as the window system sends it; a held key's repeats come as a release and a
    // press, both marked as repeats.
    void Send(QEvent::Type type, bool repeat) {
        QKeyEvent event(type, GetParam().key, Qt::NoModifier, QString::fromLatin1(GetParam().text),
                        repeat);
        QApplication::sendEvent(form.get(), &event);
    }
};

TEST_P(HeldStepTest, RepeatsStepAndAreLoggedInOneLine) {
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    writeFile(in("long.wmv"), sets().bytes_long);
    ASSERT_TRUE(form->OpenFile(in("long.wmv")));
    ASSERT_TRUE(processUntil([] { return TheScreenGrid->GetState() == GridState::Playing; }));
    TheScreenGrid->Pause();
    TheScreenGrid->SetPlayPos(10.0);
    ASSERT_TRUE(processUntil([] { return TheScreenGrid->AllShown(); }));

    const int before = static_cast<int>(log().size());
    Send(QEvent::KeyPress, false);
    ASSERT_TRUE(processUntil([] { return TheScreenGrid->AllShown(); }));
    for (int repeat = 0; repeat < 3; ++repeat) {
        Send(QEvent::KeyRelease, true);
        Send(QEvent::KeyPress, true);
        ASSERT_TRUE(processUntil([] { return TheScreenGrid->AllShown(); }));
    }
    EXPECT_EQ(log().mid(before).size(), 1) << "repeats are not logged one by one";
    Send(QEvent::KeyRelease, false);

    EXPECT_EQ(log().mid(before), GetParam().lines);
    EXPECT_NEAR(TheScreenGrid->GetPlayPos(), GetParam().position_s, 1e-6);
    EXPECT_EQ(TheScreenGrid->GetState(), GridState::Paused);
    EXPECT_EQ(form->GetOnScreenMessage()->Text(), GetParam().shown);
    // Let go, the key is done: another release writes nothing more.
    Send(QEvent::KeyRelease, false);
    EXPECT_EQ(log().mid(before), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Window, HeldStepTest,
    testing::Values(HeldCase{"Forward",
                             Qt::Key_Period,
                             ".",
                             {"Step to 0:00:10.200, frame 51",
                              "Held step: 3 more frames forward to 0:00:10.800, frame 54"},
                             10.8,
                             "\u25b6 0:00:10.800 \u00b7 frame 54"},
                    HeldCase{"Back",
                             Qt::Key_Comma,
                             ",",
                             {"Step to 0:00:09.800, frame 49",
                              "Held step: 3 more frames back to 0:00:09.200, frame 46"},
                             9.2,
                             "\u25c0 0:00:09.200 \u00b7 frame 46"}),
    [](const auto& info) { return std::string(info.param.label); });

} // namespace
