// Properties, defaults, the button table and the repaint rule of the transport strip.
#include "DisplayHarness.h"
#include "DisplayImageFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRawFont>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace display_test;

namespace {

// Copied before any test runs: the table as the unit starts with it.
const std::array<DisplayButton, kDisplayButtonEntries> kInitialTable = DisplayButtons;

// Compares the copy taken at start-up, since other tests change the live table. The last entry is
// the one whose two codes differ, 4 and -1.
TEST(PlayerDisplayTable, StartsWithTheUnitsDefaults) {
    struct Row {
        QPoint center;
        int radius, margin, alt_code, code;
    };
    const Row expected[] = {{{42, 56}, 16, 3, 0, 0},
                            {{93, 56}, 24, 8, 1, 1},
                            {{142, 56}, 16, 3, 2, 2},
                            {{180, 56}, 16, 3, 3, 3},
                            {{216, 56}, 16, 3, 4, -1}};
    for (std::size_t i = 0; i < kInitialTable.size(); ++i) {
        EXPECT_EQ(kInitialTable[i].Center, expected[i].center) << i;
        EXPECT_EQ(kInitialTable[i].Radius, expected[i].radius) << i;
        EXPECT_EQ(kInitialTable[i].Margin, expected[i].margin) << i;
        EXPECT_EQ(kInitialTable[i].State, 0) << i;
        EXPECT_EQ(kInitialTable[i].AltCode, expected[i].alt_code) << i;
        EXPECT_EQ(kInitialTable[i].Code, expected[i].code) << i;
    }
}

TEST(PlayerDisplayTable, IsSharedByAllDisplaysAndSetButtonKeepsTheState) {
    ButtonTableGuard guard;
    CountingDisplay first;
    TPlayerDisplay second;
    DisplayButtons[2].State = 3;
    const int before = first.invalidations;
    // The arguments after the index are x, y, radius, margin, alternative code and code. Six
    // different numbers make a mix-up of two of them visible. State is not among them and must
    // survive, and the call requests no repaint.
    first.SetButton(2, 1, 2, 3, 4, 5, 6);
    EXPECT_EQ(first.invalidations, before);
    const DisplayButton& entry = DisplayButtons[2];
    EXPECT_EQ(entry.Center, QPoint(1, 2));
    EXPECT_EQ(entry.Radius, 3);
    EXPECT_EQ(entry.Margin, 4);
    EXPECT_EQ(entry.AltCode, 5);
    EXPECT_EQ(entry.Code, 6);
    EXPECT_EQ(entry.State, 3);
    // Written through the second display and read from the global table, which shows that the
    // displays hold no copies of their own.
    second.SetButton(4, 9, 9, 9, 9, 9, 9);
    EXPECT_EQ(DisplayButtons[4].Code, 9);
}

TEST(PlayerDisplayDefaults, AfterConstruction) {
    TPlayerDisplay display;
    EXPECT_EQ(display.size(), QSize(313, 103));
    EXPECT_EQ(display.Align(), TAlign::None);
    EXPECT_EQ(display.RemoteName(), QString());
    EXPECT_EQ(display.RemoteTel(), QString());
    EXPECT_EQ(display.Device(), QString());
    EXPECT_EQ(display.Frequency(), QString());
    EXPECT_EQ(display.Type(), 0);
    EXPECT_EQ(display.PlayPosShowType(), 0);
    EXPECT_EQ(display.Duration(), 0);
    EXPECT_EQ(display.PlayPos(), 0);
    EXPECT_EQ(display.VolumePos(), 100);
    EXPECT_TRUE(display.Positioner());
    EXPECT_EQ(display.ButtonCount(), 4);
    EXPECT_EQ(display.TextTop(), 19);
    EXPECT_EQ(display.ButtonTop(), 0);
    // With this attribute Qt does not erase the background before a paint event, so the display
    // has to paint its whole area itself.
    EXPECT_TRUE(display.testAttribute(Qt::WA_OpaquePaintEvent));
}

// Covers both limits, the values right beside them and some farther out, so an off-by-one in the
// clamp is noticed.
TEST(PlayerDisplayVolume, IsClampedToZeroToHundred) {
    const std::pair<int, int> cases[] = {{150, 100}, {-5, 0},    {0, 0}, {100, 100},
                                         {42, 42},   {101, 100}, {-1, 0}};
    TPlayerDisplay display;
    for (const auto& [written, read] : cases) {
        display.SetVolumePos(written);
        EXPECT_EQ(display.VolumePos(), read) << written;
    }
}

// Pairs a setter call with the name that labels its test case. The value is fixed inside the
// function, so calling it twice writes the same value twice.
struct Writer {
    const char* name;
    std::function<void(TPlayerDisplay&)> write;
};

// A new property that follows the repaint rule needs just one more line here. Volume, images and
// SetButton behave differently and are tested on their own below.
const Writer kRuleWriters[] = {
    {"RemoteName", [](TPlayerDisplay& d) { d.SetRemoteName("x"); }},
    {"RemoteTel", [](TPlayerDisplay& d) { d.SetRemoteTel("x"); }},
    {"Device", [](TPlayerDisplay& d) { d.SetDevice("x"); }},
    {"Frequency", [](TPlayerDisplay& d) { d.SetFrequency("x"); }},
    {"Type", [](TPlayerDisplay& d) { d.SetType(1); }},
    {"PlayPosShowType", [](TPlayerDisplay& d) { d.SetPlayPosShowType(1); }},
    {"Duration", [](TPlayerDisplay& d) { d.SetDuration(10); }},
    {"PlayPos", [](TPlayerDisplay& d) { d.SetPlayPos(5); }},
    {"Positioner", [](TPlayerDisplay& d) { d.SetPositioner(false); }},
    {"ButtonTop", [](TPlayerDisplay& d) { d.SetButtonTop(3); }},
    {"TextTop", [](TPlayerDisplay& d) { d.SetTextTop(27); }},
};

class RepaintRule : public ::testing::TestWithParam<Writer> {};

// Two unlocked writes count 2, a write under BeginUpdate adds nothing, and EndUpdate brings the
// count to 3.
TEST_P(RepaintRule, EveryWriteRequestsARepaintUnlessLocked) {
    CountingDisplay display;
    const int start = display.invalidations;
    GetParam().write(display);
    GetParam().write(display); // the same value again still requests one
    EXPECT_EQ(display.invalidations - start, 2);

    display.BeginUpdate();
    GetParam().write(display);
    EXPECT_EQ(display.invalidations - start, 2);
    display.EndUpdate();
    EXPECT_EQ(display.invalidations - start, 3);
}

INSTANTIATE_TEST_SUITE_P(Setters, RepaintRule, ::testing::ValuesIn(kRuleWriters),
                         [](const auto& info) { return std::string(info.param.name); });

// The lock is a flag, not a counter: after two BeginUpdate calls a single EndUpdate releases it.
// EndUpdate requests its repaint without looking at whether something was written in between.
TEST(PlayerDisplayRepaint, PeriodicUpdateRequestsExactlyOneRepaint) {
    CountingDisplay display;
    const int start = display.invalidations;
    display.BeginUpdate();
    display.SetType(0);
    display.SetPlayPos(12);
    display.SetDuration(3600);
    display.BeginUpdate(); // locks do not nest
    display.SetPlayPos(13);
    display.EndUpdate();
    EXPECT_EQ(display.invalidations - start, 1);
    display.SetPlayPos(14); // one EndUpdate clears the lock
    EXPECT_EQ(display.invalidations - start, 2);
    display.BeginUpdate();
    display.EndUpdate(); // even when nothing changed
    EXPECT_EQ(display.invalidations - start, 3);
}

TEST(PlayerDisplayRepaint, VolumeAndImagesInvalidateEvenWhileLocked) {
    ButtonTableGuard guard;
    CountingDisplay display;
    display.BeginUpdate();
    // Taken after BeginUpdate, so the differences below count just the calls made under the lock.
    const int start = display.invalidations;
    display.SetVolumePos(20);
    EXPECT_EQ(display.invalidations - start, 1);
    display.LoadImages(DisplayImageFolder());
    EXPECT_EQ(display.invalidations - start, 2);
    // SetButton requests no repaint, locked or not, so the count stays at 2.
    display.SetButton(0, 1, 1, 1, 1, 1, 1);
    EXPECT_EQ(display.invalidations - start, 2);
}

TEST(PlayerDisplayAlign, FollowsTheParentsClientArea) {
    struct Case {
        TAlign align;
        QRect expected; // in a 400 x 200 parent, display sized 313 x 103 at (5, 6)
    };
    // An aligned display keeps its own size across the docked side: Bottom starts at 200 - 103 =
    // 97 and Right at 400 - 313 = 87. None leaves the geometry alone.
    const Case cases[] = {
        {TAlign::None, QRect(5, 6, 313, 103)}, {TAlign::Client, QRect(0, 0, 400, 200)},
        {TAlign::Top, QRect(0, 0, 400, 103)},  {TAlign::Bottom, QRect(0, 97, 400, 103)},
        {TAlign::Left, QRect(0, 0, 313, 200)}, {TAlign::Right, QRect(87, 0, 313, 200)}};
    for (const Case& c : cases) {
        QWidget parent;
        parent.resize(300, 150);
        // Qt delivers resize events at once to visible widgets and holds them back for hidden
        // ones, so the parent is shown before it is resized.
        parent.show();
        TPlayerDisplay display(&parent);
        display.setGeometry(5, 6, 313, 103);
        display.SetAlign(c.align);
        // Comes after SetAlign on purpose: the display must follow a later change of the parent,
        // not merely fit it once.
        parent.resize(400, 200);
        EXPECT_EQ(display.geometry(), c.expected) << static_cast<int>(c.align);
    }
}

TEST(PlayerDisplayImageFolder, FindsTheImagesBesideTheProgram) {
    const QString folder = DisplayImageFolder();
    EXPECT_TRUE(folder.endsWith('/'));
    EXPECT_EQ(folder, QCoreApplication::applicationDirPath() + '/');
    for (const char* name :
         {"btnclick.png", "btnnormal.png", "btnover.png", "display.png", "play.png"})
        EXPECT_TRUE(QFileInfo::exists(folder + name)) << name;
}

// The search order is the program's folder, then the data folder, and a folder counts only if the
// five images are there. If neither qualifies, the program's folder is the answer.
TEST(PlayerDisplayImageFolder, FallsBackToTheInstalledDataFolder) {
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    const QString bin = prefix.path() + "/bin";
    // cleanPath resolves any ".." in the relative path, because the result is compared as a
    // string.
    const QString data = QDir::cleanPath(bin + "/" + TESSARLINE_DATA_FROM_BIN) + '/';
    ASSERT_TRUE(QDir().mkpath(bin));
    ASSERT_TRUE(QDir().mkpath(data));
    // Writes the first `count` names, so 4 leaves out play.png and 5 makes the set complete.
    const auto fill = [](const QString& folder, int count) {
        const char* names[] = {"btnclick.png", "btnnormal.png", "btnover.png", "display.png",
                               "play.png"};
        for (int i = 0; i < count; ++i)
            WriteSolidPng(folder, names[i], QSize(2, 2), Qt::white);
    };
    // Nothing anywhere: the executable's folder, so that loading names what is missing.
    EXPECT_EQ(DisplayImageFolder(bin), bin + '/');
    fill(data, 4); // an incomplete set does not count
    EXPECT_EQ(DisplayImageFolder(bin), bin + '/');
    fill(data, 5);
    EXPECT_EQ(DisplayImageFolder(bin), data);
    // Now both folders are complete, which shows that the program's folder wins.
    fill(bin + '/', 5);
    EXPECT_EQ(DisplayImageFolder(bin), bin + '/');
}

// Text sizes and positions are computed from font metrics, so a face with other metrics would
// shift what the strip paints. Liberation Sans is accepted because its glyph widths match Arial's.
TEST(PlayerDisplayFont, ArialResolvesToAMetricCompatibleFace) {
    TPlayerDisplay display;
    // The face whose glyphs are drawn, not the family asked for: with neither Arial nor Liberation
    // Sans installed the font system falls back to another face under the name asked for.
    const QString face = QRawFont::fromFont(QFont("Arial")).familyName();
    const auto is = [&face](const char* family) {
        return face.compare(QLatin1String(family), Qt::CaseInsensitive) == 0;
    };
    EXPECT_TRUE(is("Arial") || is("Liberation Sans")) << face.toStdString();
}

} // namespace
