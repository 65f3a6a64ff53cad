// What the real window says of what it does: the badge that keeps a stopped grid, a speed, a mute
// or volume, a zoom, a cell heard other than the main one and the loop in view; messages that name
// channels and give way to the next command's; the strip's tooltips and the list of keys, made from
// the command table; the empty panel's hint; full screen and the order Esc leaves things in; the
// recent sets and the window's size, kept in the data folder.
#include "AbLoop.h"
#include "CommandTable.h"
#include "EmptyPanelHint.h"
#include "KeyListDialog.h"
#include "NativeName.h"
#include "OnScreenMessage.h"
#include "QtPrinters.h"
#include "RecentSets.h"
#include "ScreenGrid.h"
#include "SetMemory.h"
#include "StatusBadge.h"
#include "TPlayerDisplay.h"
#include "TQrPNGButton.h"
#include "VideoSet.h"
#include "VideoWidget.h"
#include "ViewerSettings.h"
#include "WindowExtras.h"
#include "WindowPlacement.h"
#include "WindowTestSupport.h"
#include "WmvFixture.h"

#include <QHelpEvent>
#include <QTableWidget>
#include <QTest>
#include <QToolTip>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace windowtest;

namespace {

class StatusTest : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        ShowActive();
        ASSERT_TRUE(processUntil([&] { return display()->StripOrigin() == QPoint(100, 3); }));
    }

    TPlayerDisplay* display() const { return form->GetPlayerDisplay(); }
    QString said() const { return form->GetOnScreenMessage()->Text(); }
    VideoWidget* video(std::size_t cell) const {
        return TheScreenGrid->GetCells().at(cell).Panel->findChild<VideoWidget*>();
    }
    // Opens the set and waits until its cells play.
    void openAndPlay(const std::string& path) {
        ASSERT_TRUE(form->OpenFile(path));
        ASSERT_TRUE(processUntil([&] { return TheScreenGrid->GetState() == GridState::Playing; }));
    }
    // Waits for the badge to say items, as the display timer refreshes it.
    bool badgeSays(const QStringList& items) {
        return processUntil([&] { return form->GetExtras().Badge()->Items() == items; }, 3000);
    }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(form.get(), key, modifiers);
    }
    std::string twoInFolders() const {
        return writeZip(in("folders.zip"),
                        {{"front/cam.wmv", sets().bytes_a}, {"back/cam.wmv", sets().bytes_a}});
    }
};

// Each change that does not show otherwise is kept in view, and goes once it is undone.
TEST_F(StatusTest, TheBadgeKeepsWhatIsNotAsUsualInView) {
    openAndPlay(twoInFolders());
    const unsigned other = TheScreenGrid->GetMainIndex() == 0 ? 1 : 0;
    const QString other_name = other == 0 ? "front/cam" : "back/cam";
    EXPECT_TRUE(badgeSays({}));
    EXPECT_FALSE(form->GetExtras().Badge()->isVisible());

    press(Qt::Key_BracketRight);
    EXPECT_TRUE(badgeSays({"Speed 2\u00d7"}));
    EXPECT_TRUE(form->GetExtras().Badge()->isVisible());
    press(Qt::Key_Backspace);
    EXPECT_TRUE(badgeSays({}));

    video(other)->zoomAt(2.0, QPointF(10, 10));
    EXPECT_TRUE(badgeSays({"Zoom 2\u00d7 (" + other_name + ")"}));
    press(other == 0 ? Qt::Key_1 : Qt::Key_2);
    EXPECT_EQ(said(), other_name + " enlarged");
    press(Qt::Key_Z);
    EXPECT_EQ(said(), other_name + ": Zoom 1\u00d7");
    EXPECT_TRUE(badgeSays({}));

    press(Qt::Key_A);
    EXPECT_EQ(said(), "Hearing " + other_name);
    EXPECT_TRUE(badgeSays({"Hearing " + other_name}));
    press(Qt::Key_A);
    EXPECT_TRUE(badgeSays({}));
    press(Qt::Key_Escape);

    press(Qt::Key_L);
    EXPECT_TRUE(badgeSays({form->GetExtras().Loop()->Text()}));
    EXPECT_TRUE(form->GetExtras().Loop()->Text().startsWith("Loop from "));
    press(Qt::Key_L);
    press(Qt::Key_L);
    EXPECT_EQ(said(), "Loop cleared");
    EXPECT_TRUE(badgeSays({}));

    // Stopped: the strip keeps its pause bars, and the badge says what they mean now.
    press(Qt::Key_Space, Qt::ShiftModifier);
    EXPECT_EQ(TheScreenGrid->GetState(), GridState::Stopped);
    EXPECT_EQ(said(), "Stopped");
    EXPECT_TRUE(badgeSays({"Stopped"}));
    EXPECT_TRUE(processUntil([&] { return display()->Type() == 1 && display()->PlayPos() == 0; }));
    click(display(), kPlayPause);
    EXPECT_EQ(said(), "Playing");
    EXPECT_TRUE(badgeSays({}));
}

// Played from its very end, the set ends at once, and says so rather than "Playing".
TEST_F(StatusTest, PlayFromTheEndSaysTheSetHasEnded) {
    writeFile(in("long.wmv"), sets().bytes_long);
    openAndPlay(in("long.wmv"));
    click(display(), kPlayPause);
    TheScreenGrid->SetPlayPos(TheScreenGrid->GetDuration());
    press(Qt::Key_Space);
    EXPECT_EQ(TheScreenGrid->GetState(), GridState::Stopped);
    EXPECT_EQ(said(), "Stopped at the end");
    EXPECT_TRUE(badgeSays({"Stopped"}));
}

// Up / Down and Ctrl+Shift+M change the grid's sound as VLC's keys do, each said, and the badge
// keeps a mute and a volume other than 100 % in view.
TEST_F(StatusTest, TheVolumeAndMuteKeysAreSaidAndKeptInView) {
    openAndPlay(twoInFolders());
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    EXPECT_EQ(said(), "Volume 80 %");
    EXPECT_DOUBLE_EQ(TheScreenGrid->GetVolume(), 0.8);
    EXPECT_TRUE(badgeSays({"Volume 80 %"}));
    press(Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(said(), "Muted");
    EXPECT_TRUE(TheScreenGrid->GetMuted());
    EXPECT_TRUE(badgeSays({"Muted"}));
    EXPECT_TRUE(form->GetSetMemory()->Marks().Empty()) << "not the mark key";
    press(Qt::Key_Up);
    EXPECT_EQ(said(), "Volume 90 %");
    EXPECT_FALSE(TheScreenGrid->GetMuted()) << "a louder sound is heard";
    press(Qt::Key_Up);
    press(Qt::Key_Up);
    EXPECT_EQ(said(), "Volume 100 %");
    EXPECT_TRUE(badgeSays({}));
}

// Whatever a command says takes the last message's place; one that has nothing to say takes it
// away, so that no old position stands beside the strip.
TEST_F(StatusTest, AMessageGivesWayToTheNextCommand) {
    writeFile(in("long.wmv"), sets().bytes_long);
    openAndPlay(in("long.wmv"));
    click(display(), kPlayPause);
    EXPECT_TRUE(said().startsWith("Paused at 0:00:0")) << said().toStdString();
    press(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(said(), "+5 s \u2192 0:00:05");
    click(display(), kJumpForward);
    EXPECT_EQ(said(), "+30 s \u2192 0:00:35");
    press(Qt::Key_Home);
    EXPECT_EQ(said(), "Go to 0:00:00.000");
    click(display(), kStop);
    EXPECT_EQ(said(), "Stopped");
    for (int i = 0; i < 3; ++i)
        press(Qt::Key_BracketLeft);
    EXPECT_EQ(said(), "Speed 0.125\u00d7 \u00b7 no sound");
    press(Qt::Key_BracketLeft); // the slowest already: nothing changes, nothing is said
    EXPECT_EQ(said(), "");
    EXPECT_FALSE(form->GetOnScreenMessage()->isVisible());
}

// A channel with no sound chosen to be heard says so.
TEST_F(StatusTest, HearingAChannelWithoutSoundSaysSo) {
    openAndPlay(
        writeZip(in("mixed.zip"), {{"cam1.wmv", sets().bytes_a}, {"cam2.wmv", sets().bytes_b}}));
    struct Case {
        Qt::Key key;
        QString shown;
    };
    for (const Case& c : {Case{Qt::Key_1, "Hearing cam1"},
                          Case{Qt::Key_2, "Hearing cam2 \u2014 it has no sound"}}) {
        press(c.key);
        press(Qt::Key_A);
        EXPECT_EQ(said(), c.shown);
        press(Qt::Key_A);
        press(Qt::Key_Escape);
    }
}

// Every button of the strip names what it does and its key; painting does not change for it.
TEST_F(StatusTest, TheStripsButtonsNameTheirKeys) {
    const QImage before = display()->grab().toImage();
    struct Case {
        QPoint at;
        QString hint;
    };
    const Case cases[] = {{kJumpBack, "Back 30 s (Left)"},
                          {kPlayPause, "Play / Pause (Space)"},
                          {kStop, "Stop (Shift+Space)"},
                          {kJumpForward, "Forward 30 s (Right)"},
                          {kFifthEntry, ""},
                          {QPoint(500, 92), ""}};
    for (const Case& c : cases)
        EXPECT_EQ(display()->ButtonHintAt(c.at), c.hint) << c.at.x();
    QHelpEvent help(QEvent::ToolTip, kStop, display()->mapToGlobal(kStop));
    QApplication::sendEvent(display(), &help);
    EXPECT_EQ(QToolTip::text(), "Stop (Shift+Space)");
    EXPECT_EQ(display()->grab().toImage(), before);
    const auto* open = form->findChild<TQrPNGButton*>("OpenBtn");
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->toolTip(), "Open a set (Ctrl+O)");
}

// The list of keys inside the viewer has one row for each command of the table.
TEST_F(StatusTest, TheKeyListIsTheCommandTable) {
    press(Qt::Key_F1, Qt::ShiftModifier);
    const auto* dialog = form->findChild<KeyListDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    const QTableWidget& table = dialog->Table();
    ASSERT_EQ(table.rowCount(), static_cast<int>(std::size(kCommandTable)));
    int line = 0;
    for (const CommandRow& row : kCommandTable) {
        EXPECT_EQ(table.item(line, 0)->text(), commands::KeysText(row)) << row.name;
        EXPECT_EQ(table.item(line, 1)->text(), commands::Description(row)) << row.name;
        EXPECT_FALSE(table.item(line, 1)->text().isEmpty()) << row.name;
        ++line;
    }
    EXPECT_EQ(table.item(0, 0)->text(), "Space");
    EXPECT_EQ(table.item(0, 1)->text(), "Play / Pause");
    // Asked again, the one list comes to the front.
    press(Qt::Key_F1, Qt::ShiftModifier);
    EXPECT_EQ(form->findChildren<KeyListDialog*>().size(), 1);
}

// Without a set the panel says how to open one; a set on show covers it.
TEST_F(StatusTest, AnEmptyStartSaysHowToOpenASet) {
    EXPECT_TRUE(form->GetExtras().Hint()->Shown());
    EXPECT_TRUE(EmptyPanelHint::Lines().join(" ").contains("Ctrl+O"));
    EXPECT_TRUE(EmptyPanelHint::Lines().join(" ").contains("Ctrl+Shift+O opens a folder"));
    const auto lit = [&] {
        const QImage panel = form->GetMainPanel()->grab().toImage();
        int count = 0;
        for (int y = 0; y < panel.height(); ++y)
            for (int x = 0; x < panel.width(); ++x)
                count += qGray(panel.pixel(x, y)) > 100 ? 1 : 0;
        return count;
    };
    EXPECT_GT(lit(), 200);
    writeFile(in("b.wmv"), sets().bytes_b);
    openAndPlay(in("b.wmv"));
    EXPECT_TRUE(processUntil([&] { return !form->GetExtras().Hint()->Shown(); }));
}

// F11 and F make the window full screen and back; Esc returns an enlarged cell first, and only
// then leaves full screen.
TEST_F(StatusTest, FullScreenAndTheOrderEscLeavesThingsIn) {
    openAndPlay(
        writeZip(in("two.zip"), {{"cam1.wmv", sets().bytes_b}, {"cam2.wmv", sets().bytes_b}}));
    press(Qt::Key_F11);
    EXPECT_TRUE(processUntil([&] { return form->isFullScreen(); }));
    press(Qt::Key_2);
    press(Qt::Key_Escape);
    EXPECT_EQ(TheScreenGrid->GetEnlargedCell(), std::nullopt);
    EXPECT_TRUE(form->isFullScreen());
    press(Qt::Key_Escape);
    EXPECT_TRUE(processUntil([&] { return !form->isFullScreen(); }));
    press(Qt::Key_Escape); // nothing more to leave
    EXPECT_FALSE(form->isFullScreen());
    press(Qt::Key_F);
    EXPECT_TRUE(processUntil([&] { return form->isFullScreen(); }));
    press(Qt::Key_F);
    EXPECT_TRUE(processUntil([&] { return !form->isFullScreen(); }));
}

// The sets opened last are kept newest first in the data folder; one that has gone is refused
// with a message and the set on show stays.
TEST_F(StatusTest, TheRecentSetsAreKeptAndOneGoneIsRefused) {
    writeFile(in("first.wmv"), sets().bytes_b);
    writeFile(in("second.wmv"), sets().bytes_b);
    openAndPlay(in("first.wmv"));
    openAndPlay(in("second.wmv"));
    ViewerSettings read(dataFolder());
    read.Load();
    ASSERT_EQ(read.Recent().size(), 2u);
    EXPECT_EQ(read.Recent()[0].path, QString::fromStdString(in("second.wmv")));
    EXPECT_EQ(read.Recent()[1].path, QString::fromStdString(in("first.wmv")));

    std::filesystem::remove(in("first.wmv"));
    form->GetExtras().Recent()->Choose(1);
    EXPECT_EQ(said(), "first.wmv is no longer there");
    EXPECT_EQ(form->windowTitle(), "second.wmv - Tessarline");
    EXPECT_TRUE(TheScreenGrid->HasCells());
    EXPECT_TRUE(form->errors.empty());
    // One that is there opens again.
    writeFile(in("first.wmv"), sets().bytes_b);
    form->GetExtras().Recent()->Choose(1);
    EXPECT_TRUE(processUntil([&] { return TheScreenGrid->GetState() == GridState::Playing; }));
    EXPECT_EQ(form->windowTitle(), "first.wmv - Tessarline");
    read.Load();
    EXPECT_EQ(read.Recent()[0].path, QString::fromStdString(in("first.wmv")));
}

// A set opened again takes the size it was last viewed at, and the viewer starts at the size it
// closed at; a set of large channels grows the window, within the screen.
TEST_F(StatusTest, TheWindowsSizeFollowsTheSetAndIsRemembered) {
    writeFile(in("first.wmv"), sets().bytes_b);
    writeFile(in("second.wmv"), sets().bytes_b);
    openAndPlay(in("first.wmv"));
    EXPECT_EQ(form->size(), QSize(673, 520)); // small channels: as designed
    form->resize(700, 560);
    openAndPlay(in("second.wmv"));
    EXPECT_EQ(form->size(), QSize(700, 560)); // grown by the user: left so
    form->resize(760, 580);
    openAndPlay(in("first.wmv"));
    EXPECT_EQ(form->size(), QSize(700, 560));
    form.reset();
    form = std::make_unique<TestWindow>(std::vector<std::string>{});
    EXPECT_EQ(form->size(), QSize(700, 560));

    fixture::WmvSpec large;
    large.width = 640;
    large.height = 480;
    large.duration_s = 1.0;
    large.audio = false;
    ASSERT_EQ(fixture::writeWmv(in("large.wmv"), large), "");
    std::ifstream file(in("large.wmv"), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), {});
    form->show();
    openAndPlay(writeZip(in("large.zip"),
                         {{"a.wmv", bytes}, {"b.wmv", bytes}, {"c.wmv", bytes}, {"d.wmv", bytes}}));
    const QSize screen = form->screen()->availableGeometry().size();
    EXPECT_GT(form->height(), 560);
    EXPECT_GE(form->width(), 700);
    EXPECT_LE(form->width(), screen.width());
    EXPECT_LE(form->height(), screen.height());
}

struct FitCase {
    const char* label;
    unsigned channels;
    QSize channel;
    QSize fitted;
};

class WindowFit : public testing::TestWithParam<FitCase> {};

TEST_P(WindowFit, ShowsTheChannelsAtTheirOwnSizeWithinTheScreen) {
    const FitCase& c = GetParam();
    EXPECT_EQ(WindowPlacement::Fitted(c.channels, c.channel, QSize(0, 110), QSize(1600, 1000),
                                      QSize(673, 520)),
              c.fitted);
}

INSTANTIATE_TEST_SUITE_P(Sets, WindowFit,
                         testing::Values(FitCase{"SmallKeepsTheDesign", 4, {160, 120}, {673, 520}},
                                         FitCase{"TwoSideBySide", 2, {400, 300}, {800, 520}},
                                         FitCase{"FourInTwoRows", 4, {352, 288}, {704, 686}},
                                         FitCase{"LargeShrunkAlike", 4, {640, 480}, {1186, 1000}},
                                         FitCase{"NoSizeKnown", 3, {0, 0}, {673, 520}},
                                         FitCase{"NoChannels", 0, {320, 240}, {673, 520}}),
                         [](const auto& info) { return std::string(info.param.label); });

// The settings file: newest first, once each, ten at most; read back as written, a name that is
// not UTF-8 included; a damaged file is read as empty; a link at its name is replaced, its target
// untouched.
TEST(ViewerSettingsFile, KeepsTheLastTenSetsAndTheirSizes) {
    QTemporaryDir dir;
    ViewerSettings settings(dir.path());
    for (int i = 0; i < 12; ++i)
        settings.Opened(dir.filePath(QString("set%1.zip").arg(i)));
    settings.Opened(dir.filePath("set5.zip"));
    const QString odd = NativeName::Decode(std::string("/rec/caf\xE9.zip"));
    settings.Opened(odd);
    settings.SetSetWindow(odd, QSize(900, 700));
    settings.SetWindowSize(QSize(800, 600));
    ASSERT_EQ(settings.Save(), "");

    ViewerSettings read(dir.path());
    read.Load();
    ASSERT_EQ(read.Recent().size(), 10u);
    EXPECT_EQ(read.Recent()[0].path, odd);
    EXPECT_EQ(read.Recent()[0].window, QSize(900, 700));
    EXPECT_EQ(read.Recent()[1].path, dir.filePath("set5.zip"));
    EXPECT_EQ(read.Recent()[2].path, dir.filePath("set11.zip"));
    EXPECT_EQ(read.Recent()[9].path, dir.filePath("set3.zip"));
    EXPECT_EQ(read.WindowSize(), QSize(800, 600));

    writeFile(read.Path().toStdString(), "{ not json");
    read.Load();
    EXPECT_TRUE(read.Recent().empty());
    EXPECT_FALSE(read.WindowSize());

    const std::string target = dir.filePath("elsewhere.json").toStdString();
    writeFile(target, "theirs");
    std::filesystem::remove(read.Path().toStdString());
    std::filesystem::create_symlink(target, read.Path().toStdString());
    ASSERT_EQ(settings.Save(), "");
    EXPECT_FALSE(std::filesystem::is_symlink(read.Path().toStdString()));
    std::ifstream in(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "theirs");
}

} // namespace
