// The on-screen message over the video panel: on top of the cells, shown for its time on a
// hand-driven clock, fading at the end, started afresh by a new text, and out of the cells'
// pictures.
#include "OnScreenMessage.h"

#include "ManualEventLoop.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace {

class OnScreenMessageTest : public testing::Test {
protected:
    OnScreenMessageTest() {
        panel.resize(400, 300);
        cell = new QWidget(&panel); // as the grid's cells, made after the message
        cell->setGeometry(panel.rect());
        panel.show();
    }

    ManualEventLoop loop;
    QWidget panel;
    OnScreenMessage message{panel, loop, 1000, 200};
    QWidget* cell = nullptr;
};

TEST_F(OnScreenMessageTest, HiddenUntilShown) {
    EXPECT_FALSE(message.isVisible());
    EXPECT_EQ(message.Opacity(), 0.0);
    loop.advance(5000);
    EXPECT_FALSE(message.isVisible());
    EXPECT_EQ(loop.activeTimers(), 0);
}

TEST_F(OnScreenMessageTest, ShowsOverTheCellsThenFadesAndHides) {
    message.Show("Go to 0:01:02.040");
    EXPECT_TRUE(message.isVisible());
    EXPECT_EQ(message.Text(), "Go to 0:01:02.040");
    EXPECT_EQ(panel.childAt(message.geometry().center()), cell); // clicks go on to the cell
    EXPECT_EQ(panel.children().last(), &message);                // above the cell
    EXPECT_TRUE(message.width() > message.fontMetrics().horizontalAdvance(message.Text()));
    loop.advance(800);
    EXPECT_EQ(message.Opacity(), 1.0);
    loop.advance(100);
    EXPECT_NEAR(message.Opacity(), 0.5, 1e-9);
    EXPECT_TRUE(message.isVisible());
    loop.advance(100);
    EXPECT_FALSE(message.isVisible());
    EXPECT_EQ(loop.activeTimers(), 0);
}

TEST_F(OnScreenMessageTest, ANewTextStartsAfresh) {
    message.Show("+5 s");
    loop.advance(900);
    message.Show("+5 s again");
    loop.advance(800);
    EXPECT_TRUE(message.isVisible());
    EXPECT_EQ(message.Opacity(), 1.0);
    EXPECT_EQ(message.Text(), "+5 s again");
    loop.advance(200);
    EXPECT_FALSE(message.isVisible());
}

TEST_F(OnScreenMessageTest, ATextThatOffersAKeyStaysItsOwnTime) {
    message.Show("Last viewed at 12:34 \u2014 R to go there", 4000);
    loop.advance(3800);
    EXPECT_EQ(message.Opacity(), 1.0);
    loop.advance(200);
    EXPECT_FALSE(message.isVisible());
    message.Show("+5 s"); // the next text has the usual time again
    loop.advance(1000);
    EXPECT_FALSE(message.isVisible());
}

// A text wider than the panel (a long path) stays within it, losing its middle on screen only.
TEST_F(OnScreenMessageTest, ALongTextStaysWithinThePanel) {
    const QString text = "Could not remember the set's state: Could not write /tmp/" +
                         QString(200, 'x') + ".json: No space left on device";
    message.Show(text);
    EXPECT_EQ(message.Text(), text);
    EXPECT_LE(message.geometry().right(), panel.width());
    EXPECT_GT(message.width(), panel.width() / 2);
}

struct OutsideText {
    const char* label;
    QString text;
    QString shown;
};

class OnScreenMessageEscapes : public OnScreenMessageTest,
                               public testing::WithParamInterface<OutsideText> {};

// A note or a name from outside cannot turn the text round, clear it or hide part of it.
TEST_P(OnScreenMessageEscapes, ControlsAndDirectionMarksAreShownAsEscapes) {
    message.Show(GetParam().text);
    EXPECT_EQ(message.Text(), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Notes, OnScreenMessageEscapes,
    testing::Values(OutsideText{"RightToLeftOverride", "Mark at 0:12 \u00b7 invoice\u202egpj.exe",
                                "Mark at 0:12 \u00b7 invoice\\u202egpj.exe"},
                    OutsideText{"Escape", "Mark 1/2 \u00b7 \x1b[2Jdoor",
                                "Mark 1/2 \u00b7 \\x1b[2Jdoor"},
                    OutsideText{"LineBreak", "Mark at 0:12 \u00b7 first\nsecond",
                                "Mark at 0:12 \u00b7 first\\x0asecond"},
                    OutsideText{"KeptByte", "Saved to caf" + QString(QChar(0xdce9)) + "/",
                                "Saved to caf\\xe9/"},
                    OutsideText{"Plain", "Mark at 0:12 \u00b7 door \u2192 hall",
                                "Mark at 0:12 \u00b7 door \u2192 hall"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(OnScreenMessageTest, NotInACellsPicture) {
    message.Show("Go to 0:00:01.000");
    const QImage picture = cell->grab().toImage();
    const QImage plain = [&] {
        message.hide();
        return cell->grab().toImage();
    }();
    EXPECT_EQ(picture, plain);
    EXPECT_EQ(message.parentWidget(), &panel);
}

} // namespace
