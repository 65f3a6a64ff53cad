// The main window playing sets on the real engine: the strip's buttons and bar, the keys, the
// display timer, resizing, the channel limit, the cell keys and menu, and a whole session from
// opening to closing, followed through the log.
#include "CellControls.h"
#include "CellMenu.h"
#include "GoToDialog.h"
#include "Logger.h"
#include "OnScreenMessage.h"
#include "QtPrinters.h"
#include "ScreenGrid.h"
#include "TPlayerDisplay.h"
#include "TQrPNGButton.h"
#include "TessarlineApplication.h"
#include "TimeEntry.h"
#include "VideoSet.h"
#include "VideoWidget.h"
#include "WindowTestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace fs = std::filesystem;
using namespace windowtest;

namespace {

// Base of the window tests here. It shows the window before each test and notes how long the log
// is by then, so that a test can compare just the lines its own clicks and keys cause.
class PlaybackTest : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        form->show();
        // Hit-testing measures from where the strip was last painted.
        ASSERT_TRUE(processUntil([&] { return display()->StripOrigin() == QPoint(100, 3); }));
        // Taken after the strip has been painted, so that lines logged while the window starts up
        // stay out of newLines().
        logged_before = static_cast<int>(log().size());
    }

    TPlayerDisplay* display() const { return form->GetPlayerDisplay(); }
    // Waits until a line starting with prefix is logged after line `from`; returns its index.
    int waitForLine(const QString& prefix, int from = 0) {
        // The lambda stores each search result in at as it tests it, so the index is at hand once
        // the wait ends. After 15 s without a match at is still negative, which callers catch with
        // ASSERT_GE.
        int at = -1;
        processUntil([&] { return (at = logPrefixIndex(log(), prefix, from)) >= 0; }, 15000);
        return at;
    }
    // Lines logged since the test's window was ready.
    QStringList newLines() const { return log().mid(logged_before); }
    // The channels are cam1.wmv, cam2.wmv and so on, with the same bytes in each, so they share
    // one length and differ only by name.
    std::string zipOf(const std::string& name, int channels, const std::string& bytes) const {
        std::vector<std::pair<std::string, std::string>> entries;
        for (int i = 1; i <= channels; ++i)
            entries.push_back({"cam" + std::to_string(i) + ".wmv", bytes});
        return writeZip(in(name), entries);
    }
    // Opens the set and waits until its cells run in step.
    void openAndSync(const std::string& path) {
        // Noted before the open, so that a "PlaySync " line left by an earlier set cannot satisfy
        // the wait below.
        const int from = static_cast<int>(log().size());
        ASSERT_TRUE(form->OpenFile(path));
        // The log line alone is not enough: the tests click and read states straight afterwards,
        // so the grid must also report Playing. A failed ASSERT leaves only this helper, and the
        // calling test runs on.
        ASSERT_GE(waitForLine("PlaySync ", from), 0);
        ASSERT_TRUE(processUntil([&] { return TheScreenGrid->GetState() == GridState::Playing; }));
    }
    // The button toggles, so the grid has to be playing when this is called. The state is read
    // straight after the click, without turning the event loop: pausing takes effect at once.
    void pauseAndWait() {
        click(display(), kPlayPause);
        ASSERT_EQ(TheScreenGrid->GetState(), GridState::Paused);
    }

    // Index in the log of the first line that belongs to the test itself.
    int logged_before = 0;
};

// One click on the strip while no set is open.
struct NoSetCase {
    const char* label;
    // In the strip's own coordinates, as click() is given the strip as its target.
    QPoint at;
    Qt::MouseButton button;
    QStringList lines; // logged in this order, and nothing else
};

class NoSetButtonTest : public PlaybackTest, public testing::WithParamInterface<NoSetCase> {};

TEST_P(NoSetButtonTest, ButtonsWithoutASetLogAndChangeNothing) {
    click(display(), GetParam().at, GetParam().button);
    // The whole list is compared, so one extra line, such as a seek nobody asked for, fails the
    // case as surely as a missing one.
    EXPECT_EQ(newLines(), GetParam().lines);
    EXPECT_TRUE(TheScreenGrid->GetCells().empty());
    // -1 is the type the strip has while no set is open. It is polled because the strip is brought
    // up to date by a timer and not by the click.
    EXPECT_TRUE(processUntil([&] { return display()->Type() == -1 && display()->PlayPos() == 0; }));
}

// Without a set both jumps end at 0.00, Stop logs its button and nothing more, and the fifth entry
// logs nothing. The right button on play gives the same two lines as the left one.
INSTANTIATE_TEST_SUITE_P(
    Window, NoSetButtonTest,
    testing::Values(
        NoSetCase{"PlayPause", kPlayPause, Qt::LeftButton, {"button: 1", "grid.PlayPause"}},
        NoSetCase{"JumpBack", kJumpBack, Qt::LeftButton, {"button: 0", "set playpos 0.00"}},
        NoSetCase{"JumpForward", kJumpForward, Qt::LeftButton, {"button: 3", "set playpos 0.00"}},
        NoSetCase{"Stop", kStop, Qt::LeftButton, {"button: 2"}},
        NoSetCase{"FifthEntry", kFifthEntry, Qt::LeftButton, {}},
        NoSetCase{"RightButton", kPlayPause, Qt::RightButton, {"button: 1", "grid.PlayPause"}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(PlaybackTest, ClickWithoutAGridIsLoggedAndIgnored) {
    // The grid is a global that the strip's handlers look up. With it gone, a click still logs its
    // button, but the "grid.PlayPause" and "set playpos" lines that would follow are missing.
    TheScreenGrid.reset();
    click(display(), kPlayPause);
    click(display(), kJumpForward);
    // Calls the bar's seek directly. It adds no line to the two expected below.
    display()->OnMovePlayPos(display(), 5);
    EXPECT_EQ(newLines(), QStringList({"button: 1", "button: 3"}));
    // The window must also close in good order without its grid. This comes after the comparison
    // above, as closing logs lines of its own.
    form.reset();
    EXPECT_TRUE(log().last().endsWith("Application closed"));
}

// Opening, playing, pausing, seeking on the bar, stopping and closing, as a user would.
TEST_F(PlaybackTest, WholeSessionFollowsTheLog) {
    const std::string zip = zipOf("day 1.zip", 2, sets().bytes_a);
    openAndSync(zip);
    EXPECT_EQ(form->windowTitle(), "day 1.zip - Tessarline");
    // The strip holds whole seconds; the recording behind bytes_a is 4 s long.
    EXPECT_EQ(display()->Duration(), 4);
    // The strip's type is 0 while the set plays and 1 while it is paused or stopped. It follows
    // the grid with a delay, hence the waits here and below.
    ASSERT_TRUE(processUntil([&] { return display()->Type() == 0; }));

    pauseAndWait();
    ASSERT_TRUE(processUntil([&] { return display()->Type() == 1; }));
    // A press on the bar at three quarters of its width seeks there.
    const int columns = (display()->width() - 26) / 3;
    // The bar starts 13 pixels in and is made of columns 3 pixels wide. A strip 326 wide has 100
    // columns, so x is 13 + 225 = 238.
    const int x = 13 + columns * 3 * 3 / 4;
    // Worked out from the rounded x and not taken as three quarters of the length. With 100
    // columns it is 4 * 225 / 300 = 3, but with 101 columns x is 240 and 4 * 227 / 303 = 2.99,
    // which is cut to 2.
    const int expected_s = static_cast<int>(display()->Duration() * (x - 13) / (3.0 * columns));
    click(display(), QPoint(x, 92));
    // The seek shows on the strip only after its next update, and playing on before that would
    // move the position past the expected second.
    ASSERT_TRUE(processUntil([&] { return display()->PlayPos() == expected_s; }));
    click(display(), kPlayPause); // plays on from there
    // Playing on passes through Starting before Playing. The Stop that follows therefore reaches a
    // grid that is still starting, and has to stop it all the same.
    ASSERT_EQ(TheScreenGrid->GetState(), GridState::Starting);
    click(display(), kStop);
    EXPECT_EQ(TheScreenGrid->GetState(), GridState::Stopped);
    ASSERT_TRUE(processUntil([&] { return display()->Type() == 1; }));
    // Copied while the window still exists, because closing it deletes these files and the names
    // are needed for the checks below.
    const std::vector<std::string> extracted = TheVideoSet->GetExtractedFiles();
    ASSERT_EQ(extracted.size(), 2u);
    form.reset();

    for (const std::string& file : extracted)
        EXPECT_FALSE(fs::exists(file)) << file;
    // Read after the window has gone, so that the lines about deleting and closing are included.
    const QStringList lines = newLines();
    // The bar seeks to whole seconds, so the decimals are fixed: second 3 is logged as "set
    // playpos 3.00".
    const QString seek = QString("set playpos %1.00").arg(expected_s);
    // Each entry is only the start of a line. Those ending in a space or colon are followed by
    // values that differ from run to run. Other lines may stand between them; only the order
    // counts.
    QStringList expected_order = {QString::fromStdString("to load: " + zip),
                                  "Render. Spares: 32 Channels: 2",
                                  "Chosen grid: 2 x 1",
                                  "grid.Play from 0.00",
                                  "PlaySync ",
                                  "Main play ix: ",
                                  "button: 1",
                                  "grid.PlayPause",
                                  "pausing at pos ",
                                  seek,
                                  "button: 1",
                                  "grid.PlayPause",
                                  "grid.Play from ",
                                  "button: 2"};
    int at = 0;
    // Each search starts one line after the last match, so a repeated entry needs a second line of
    // its own: the "button: 1" that plays on cannot be met by the one that paused.
    for (const QString& line : expected_order) {
        const int found = logPrefixIndex(lines, line, at);
        ASSERT_GE(found, 0) << line.toStdString() << " after line " << at << ":\n"
                            << lines.join("\n").toStdString();
        at = found + 1;
    }
    // Searched from after the Stop line, so a file deleted while the set was still playing would
    // fail here.
    for (const std::string& file : extracted)
        EXPECT_GE(logIndex(lines, QString::fromStdString("Deleted " + file), at), 0) << file;
    EXPECT_TRUE(lines.last().endsWith("Application closed"));
}

// One jump from a given place in the long recording, and where it has to end.
struct JumpCase {
    const char* label;
    // -10 starts at second 10, while 20 starts 20 s before the end, wherever that is.
    double from_before_end_s; // < 0: from this many seconds after the start instead
    QPoint button;
    double expected_s; // < 0: the set's duration
};

class JumpTest : public PlaybackTest, public testing::WithParamInterface<JumpCase> {};

TEST_P(JumpTest, JumpsStayWithinTheRecording) {
    writeFile(in("long.wmv"), sets().bytes_long);
    openAndSync(in("long.wmv"));
    pauseAndWait();
    const double duration = TheScreenGrid->GetDuration();
    // For a set of 40 s, a value of 20 gives 40 - 20 = 20, and a value of -5 gives 5.
    const double from = GetParam().from_before_end_s < 0 ? -GetParam().from_before_end_s
                                                         : duration - GetParam().from_before_end_s;
    display()->OnMovePlayPos(display(), static_cast<int>(from));
    // The seek has to land first, since a jump is counted from where the grid stands. The bar was
    // given whole seconds, so the fraction is dropped here too.
    ASSERT_TRUE(processUntil([&] { return TheScreenGrid->GetPlayPos() >= std::trunc(from); }));
    // Noted after the preparing seek, so that its own "set playpos" line cannot be taken for the
    // jump's.
    const int before = static_cast<int>(log().size());
    click(display(), GetParam().button);
    const double expected = GetParam().expected_s < 0 ? duration : GetParam().expected_s;
    EXPECT_GE(logIndex(log(), QString::asprintf("set playpos %0.2f", expected), before), 0)
        << log().mid(before).join("\n").toStdString();
    // A jump moves a paused set without starting it.
    EXPECT_EQ(TheScreenGrid->GetState(), GridState::Paused);
}

// Jumps are 30 s. From 10 back would be -20 and is held at 0; from 20 before the end forward would
// be 10 s too far and is held at the duration. The two middle cases move the full way, 5 to 35 and
// 35 to 5.
INSTANTIATE_TEST_SUITE_P(Window, JumpTest,
                         testing::Values(JumpCase{"BackAtTenSeconds", -10, kJumpBack, 0},
                                         JumpCase{"ForwardTwentyBeforeTheEnd", 20, kJumpForward,
                                                  -1},
                                         JumpCase{"ForwardInTheMiddle", -5, kJumpForward, 35},
                                         JumpCase{"BackInTheMiddle", -35, kJumpBack, 5}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(PlaybackTest, KeysDoWhatTheStripDoes) {
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // The open button has the focus, yet Space plays or pauses rather than pressing it.
    form->findChild<TQrPNGButton*>("OpenBtn")->setFocus();
    // A key press with the exact lines it has to log; an empty list means that it must log
    // nothing.
    struct Key {
        int key;
        Qt::KeyboardModifiers modifiers;
        QStringList lines;
    };
    // The arrows log a button as a click on the strip does, while Home seeks without one. Ctrl+O
    // logs nothing either; its effect is counted after the loop.
    const Key keys[] = {
        {Qt::Key_Space, Qt::NoModifier, {"button: 1", "grid.PlayPause"}},
        {Qt::Key_Left, Qt::NoModifier, {"button: 0", "set playpos 0.00"}},
        {Qt::Key_Right, Qt::NoModifier, {"button: 3", "set playpos 0.00"}},
        {Qt::Key_Home, Qt::NoModifier, {"set playpos 0.00"}},
        // Nothing to jump in or go to without a set.
        {Qt::Key_Left, Qt::ShiftModifier, {}},
        {Qt::Key_Right, Qt::ShiftModifier, {}},
        {Qt::Key_G, Qt::ControlModifier, {}},
        {Qt::Key_O, Qt::ControlModifier, {}},
    };
    for (const Key& key : keys) {
        // Each press is held against its own part of the log, so a key that acted twice shows up
        // at that key.
        const int before = static_cast<int>(log().size());
        QTest::keyClick(form.get(), static_cast<Qt::Key>(key.key), key.modifiers);
        EXPECT_EQ(log().mid(before), key.lines) << key.key;
    }
    // One dialog, from Ctrl+O. Had Space pressed the focused open button as well, there would be
    // two.
    EXPECT_EQ(form->open_dialogs, 1);
}

TEST_F(PlaybackTest, SpacePausesAndPlaysASet) {
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    writeFile(in("long.wmv"), sets().bytes_long);
    openAndSync(in("long.wmv"));
    QTest::keyClick(form.get(), Qt::Key_Space);
    EXPECT_EQ(TheScreenGrid->GetState(), GridState::Paused);
    QTest::keyClick(form.get(), Qt::Key_Right);
    // The set had played a little before the pause, so 30 s further on is at or just beyond 30.0.
    ASSERT_TRUE(processUntil([&] { return TheScreenGrid->GetPlayPos() >= 30.0; }));
    EXPECT_EQ(TheScreenGrid->GetState(), GridState::Paused);
    QTest::keyClick(form.get(), Qt::Key_Home);
    ASSERT_TRUE(processUntil([&] { return TheScreenGrid->GetPlayPos() < 1.0; }));
    QTest::keyClick(form.get(), Qt::Key_Space);
    // Read straight after the key, before the event loop can bring the grid from Starting to
    // Playing.
    EXPECT_EQ(TheScreenGrid->GetState(), GridState::Starting);
}

// Answers the go-to box with each text in turn, pressing Return, and records what the box said
// was wrong after each ("" when it closed).
class GoToAnswers {
public:
    // The object must exist before the key that opens the box is sent, because that key press
    // returns only when the box has closed. The poller holds this object's address, so it has to
    // stay where it was made.
    explicit GoToAnswers(QStringList texts)
        : texts_(std::move(texts)), poller_([this] { return Answer(); }) {}
    const QStringList& errors() const { return errors_; }

private:
    // Called again and again by the poller, and answers at most one text per call. Returning true
    // ends the polling.
    bool Answer() {
        // Covers an empty list of texts, and keeps the index below from running past the end.
        if (errors_.size() == texts_.size())
            return true;
        auto* dialog = qobject_cast<GoToDialog*>(QApplication::activeModalWidget());
        // The box is not open yet, or another modal widget is in front: try again on the next
        // turn.
        if (!dialog)
            return false;
        auto* entry = dialog->findChild<QLineEdit*>("TimeEntry");
        // One result is stored per text, so the number of results is also the index of the next
        // text.
        entry->setText(texts_[errors_.size()]);
        QTest::keyClick(entry, Qt::Key_Return);
        const auto* error = dialog->findChild<QLabel*>("TimeError");
        // Read straight after Return: an accepted box is hidden by now and gives "", a refused one
        // is still open and shows its reason.
        errors_.push_back(dialog->isVisible() && error->isVisibleTo(dialog) ? error->text() : "");
        return errors_.size() == texts_.size();
    }

    QStringList texts_;
    QStringList errors_;
    // Declared last, so that the texts and results exist before polling can start and outlive it
    // at the end.
    Poller poller_;
};

TEST_F(PlaybackTest, ShortJumpsSayWhereTheyWent) {
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    writeFile(in("long.wmv"), sets().bytes_long);
    openAndSync(in("long.wmv"));
    pauseAndWait();
    const OnScreenMessage* message = form->GetOnScreenMessage();
    // The strip's jumps, by key or button, say where they went too, each in the last one's
    // place.
    QTest::keyClick(form.get(), Qt::Key_Right);
    // The message names the target, not the place reached, so it can be read before the seek has
    // landed.
    EXPECT_EQ(message->Text(), "+30 s \u2192 0:00:30");
    click(display(), kJumpBack);
    EXPECT_EQ(message->Text(), "\u221230 s \u2192 0:00:00");
    // The steps below count up from 0, so the jump back has to have landed before the first of
    // them.
    ASSERT_TRUE(processUntil([&] { return TheScreenGrid->GetPlayPos() < 0.3; }));
    // Each jump goes from where the cells are, which after a seek may be a picture later.
    struct Step {
        Qt::Key key;
        double expected_s;
        QString shown;
    };
    // Starting near 0: 0 + 5 = 5, 5 + 5 = 10, 10 - 5 = 5.
    const Step steps[] = {{Qt::Key_Right, 5, "+5 s \u2192 0:00:05"},
                          {Qt::Key_Right, 10, "+5 s \u2192 0:00:10"},
                          {Qt::Key_Left, 5, "\u22125 s \u2192 0:00:05"}};
    for (const Step& step : steps) {
        const int before = static_cast<int>(log().size());
        QTest::keyClick(form.get(), step.key, Qt::ShiftModifier);
        const int at = logPrefixIndex(log(), "set playpos ", before);
        ASSERT_GE(at, 0) << log().mid(before).join("\n").toStdString();
        // "set playpos " is 12 characters long, so mid(12) leaves the number. The tolerance allows
        // for a start that is slightly off the round second.
        EXPECT_NEAR(log()[at].mid(12).toDouble(), step.expected_s, 0.1) << log()[at].toStdString();
        EXPECT_TRUE(message->isVisible());
        EXPECT_EQ(message->Text(), step.shown);
        // The next step is counted from here, so it must not be sent while the cells are still on
        // their way.
        ASSERT_TRUE(processUntil(
            [&] { return std::abs(TheScreenGrid->GetPlayPos() - step.expected_s) < 0.3; }));
    }
    EXPECT_EQ(TheScreenGrid->GetState(), GridState::Paused);
    // It fades on its own.
    EXPECT_TRUE(processUntil([&] { return !message->isVisible(); }, 5000));
}

TEST_F(PlaybackTest, GoToPutsEveryCellThereAndRefusesWhatItCannotRead) {
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    openAndSync(zipOf("two long.zip", 2, sets().bytes_long));
    pauseAndWait();
    // The window is active again once a box has closed.
    const auto pressGoTo = [&] {
        // Ctrl+G returns only when the box has closed, so whatever answers the box has to be
        // polling before this is called.
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        QTest::keyClick(form.get(), Qt::Key_G, Qt::ControlModifier);
    };
    const int before = static_cast<int>(log().size());
    {
        // Four refused texts and then a good one, all typed into the same open box. "41" is
        // refused because the long recording ends before second 41.
        const GoToAnswers answers({"1:2:3:4", "0:75", "41", "abc", "0:12.4"});
        pressGoTo();
        EXPECT_EQ(answers.errors(),
                  QStringList({"Too many colons: a time is at most hours:minutes:seconds",
                               "Seconds after a colon must be below 60",
                               "Past the end: the set is " +
                                   TimeEntry::Format(TheScreenGrid->GetDuration()) + " long",
                               "Type a time such as 1:02:03.040, 12:30 or 95.5, or a frame number "
                               "such as #2375",
                               ""}));
    }
    // Nothing moved until the box was answered with a time it could read; then once.
    const QStringList lines = log().mid(before);
    // 0:12.4 is 12.4 s, shown as hours, minutes, seconds and milliseconds in one line and as plain
    // seconds in the other.
    EXPECT_EQ(lines.mid(0, 2), QStringList({"Go to 0:00:12.400", "set playpos 12.40"}));
    // One line of each kind in the whole stretch, so none of the four refused texts caused a seek.
    EXPECT_EQ(lines.filter(QRegularExpression("^(Go to|set playpos) ")).size(), 2);
    EXPECT_EQ(form->GetOnScreenMessage()->Text(), "Go to 0:00:12.400");
    EXPECT_TRUE(form->GetOnScreenMessage()->isVisible());
    // Each cell is asked for its own position, not the grid for one. The tolerance can be this
    // small because 12.4 s is the start of a picture: 12.4 * 5 = 62.
    ASSERT_TRUE(processUntil([&] {
        for (const ScreenCell& cell : TheScreenGrid->GetCells())
            if (std::abs(cell.Player->currentPosition() - 12.4) > 0.01)
                return false;
        return true;
    }));
    EXPECT_EQ(TheScreenGrid->GetState(), GridState::Paused);

    // A frame number of the main cell: 5 pictures a second.
    const int frame_before = static_cast<int>(log().size());
    {
        // Frames are counted from 0, so #100 starts at 100 / 5 = 20 s.
        const GoToAnswers answers({"#100"});
        pressGoTo();
    }
    EXPECT_EQ(log().mid(frame_before, 2), QStringList({"Go to 0:00:20.000", "set playpos 20.00"}));

    // Cancelled: nothing moves and nothing is said.
    const int cancel_before = static_cast<int>(log().size());
    // The message of the last jump may still be showing. Once it is hidden, a visible message
    // could only come from the cancelled box.
    form->GetOnScreenMessage()->hide();
    Poller cancel([] {
        auto* dialog = qobject_cast<GoToDialog*>(QApplication::activeModalWidget());
        if (dialog)
            dialog->reject();
        // Keeps polling until the box has been found and rejected.
        return dialog != nullptr;
    });
    pressGoTo();
    EXPECT_TRUE(cancel.Done());
    EXPECT_EQ(log().mid(cancel_before), QStringList());
    EXPECT_FALSE(form->GetOnScreenMessage()->isVisible());
}

// Two channels of one short name are told apart in the go-to box as on their cells: the box
// names the counted cell by the name its label shows.
TEST_F(PlaybackTest, GoToNamesTheCountedCellAsItsLabelDoes) {
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    openAndSync(writeZip(in("same names.zip"),
                         {{"cam.wmv", sets().bytes_long}, {"cam.asf", sets().bytes_long}}));
    pauseAndWait();
    // Either cell may be the counted one, so the test asks the grid and does not fix an index.
    const unsigned counted = TheScreenGrid->GetCountedCell();
    const std::string name = TheScreenGrid->GetChannel(counted)->Name;
    // Both files are "cam" without their ending, so here the name has to keep it. In sets without
    // such a clash the cells are named without it, as in "cam3 enlarged".
    ASSERT_TRUE(name == "cam.wmv" || name == "cam.asf") << name;
    QString said;
    Poller read([&] {
        auto* dialog = qobject_cast<GoToDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return false;
        // Takes the first label found in the box, so the line naming the cell must stay ahead of
        // any other label.
        said = dialog->findChild<QLabel*>()->text();
        // Closes the box without a jump; the key press below can only return after this.
        dialog->reject();
        return true;
    });
    QTest::keyClick(form.get(), Qt::Key_G, Qt::ControlModifier);
    ASSERT_TRUE(read.Done());
    EXPECT_TRUE(said.contains(QString::fromStdString(" of " + name + ", the counted cell")))
        << said.toStdString();
}

TEST_F(PlaybackTest, ResizeLaysTheCellsOutAtOnce) {
    openAndSync(zipOf("four.zip", 4, sets().bytes_a));
    // Taken afresh at each call, relative to the panel that holds the cells.
    const auto cellRects = [] {
        std::vector<QRect> rects;
        for (const ScreenCell& cell : TheScreenGrid->GetCells())
            rects.push_back(cell.Panel->geometry());
        return rects;
    };
    // Two by two: 2 * 336 = 672 wide and 2 * 205 = 410 high.
    EXPECT_EQ(cellRects(),
              (std::vector<QRect>{
                  {0, 0, 336, 205}, {336, 0, 336, 205}, {0, 205, 336, 205}, {336, 205, 336, 205}}));
    const int before = static_cast<int>(log().size());
    form->resize(1300, 520);
    ASSERT_TRUE(processUntil([&] { return form->GetMainPanel()->width() == 1300; }));
    // The wide window makes one row the better choice: 1300 / 4 = 325 for each cell, at the full
    // height of 410.
    EXPECT_EQ(cellRects(),
              (std::vector<QRect>{
                  {0, 0, 325, 410}, {325, 0, 325, 410}, {650, 0, 325, 410}, {975, 0, 325, 410}}));
    // The only line logged, so the resize chose a grid once and did not render the set anew.
    EXPECT_EQ(log().mid(before), QStringList{"Chosen grid: 4 x 1"});
    // Playback goes on undisturbed.
    EXPECT_EQ(TheScreenGrid->GetState(), GridState::Playing);
}

// The cell keys: a number enlarges its cell and returns it, Tab and Shift+Tab move on, Esc
// returns; A chooses the enlarged cell's sound and gives it back; I shows the names; Z resets the
// zoom; a double click enlarges and returns. Each says so on screen.
TEST_F(PlaybackTest, CellKeysEnlargeHearLabelAndZoomSingleCells) {
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    openAndSync(zipOf("four.zip", 4, sets().bytes_a));
    const OnScreenMessage* message = form->GetOnScreenMessage();
    const auto& cells = TheScreenGrid->GetCells();
    // The picture widget of a cell, on which zoom, labels and double clicks are tested.
    const auto video = [&](std::size_t i) { return cells.at(i).Panel->findChild<VideoWidget*>(); };
    struct Press {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        // Counted from 0, while the keys and the names count from 1; no value means that the whole
        // grid is shown.
        std::optional<unsigned> enlarged;
        QString shown;
    };
    // Each press acts on what the one before left behind, so the order matters. Tab wraps from
    // cam4 to cam1 and Shift+Tab wraps back. The key of the cell already enlarged returns to the
    // grid, while another cell's key enlarges that one.
    const Press presses[] = {
        {Qt::Key_3, Qt::NoModifier, 2u, "cam3 enlarged"},
        {Qt::Key_Tab, Qt::NoModifier, 3u, "cam4 enlarged"},
        {Qt::Key_Tab, Qt::NoModifier, 0u, "cam1 enlarged"},
        {Qt::Key_Backtab, Qt::ShiftModifier, 3u, "cam4 enlarged"},
        {Qt::Key_4, Qt::NoModifier, std::nullopt, "Grid restored"},
        {Qt::Key_2, Qt::NoModifier, 1u, "cam2 enlarged"},
        {Qt::Key_Escape, Qt::NoModifier, std::nullopt, "Grid restored"},
        {Qt::Key_1, Qt::NoModifier, 0u, "cam1 enlarged"},
        // No fifth cell: nothing changes.
        {Qt::Key_5, Qt::NoModifier, 0u, "cam1 enlarged"},
    };
    for (const Press& press : presses) {
        SCOPED_TRACE(press.shown.toStdString());
        QTest::keyClick(form.get(), press.key, press.modifiers);
        EXPECT_EQ(TheScreenGrid->GetEnlargedCell(), press.enlarged);
        EXPECT_EQ(message->Text(), press.shown);
        // With no cell enlarged each panel must be visible, otherwise only the enlarged one.
        for (std::size_t i = 0; i < cells.size(); ++i)
            EXPECT_EQ(cells[i].Panel->isVisible(), !press.enlarged || *press.enlarged == i);
        if (press.enlarged) {
            EXPECT_EQ(cells[*press.enlarged].Panel->geometry(), form->GetMainPanel()->rect());
        }
    }
    // The log counts cells from 1 as well: this is index 3.
    EXPECT_GE(logIndex(log(), "Cell 4 enlarged"), 0);
    EXPECT_GE(logIndex(log(), "Grid restored"), 0);

    // The sound of the enlarged cell, and back to the main play cell's.
    QTest::keyClick(form.get(), Qt::Key_2);
    // The presses above left cam1 enlarged, so 2 went straight to cam2, and that is the cell A
    // acts on.
    QTest::keyClick(form.get(), Qt::Key_A);
    EXPECT_EQ(TheScreenGrid->GetAudibleCell(), 1u);
    EXPECT_EQ(message->Text(), "Hearing cam2");
    EXPECT_GE(logIndex(log(), "Audible cell: 2"), 0);
    QTest::keyClick(form.get(), Qt::Key_A);
    // No value means that no cell is chosen and the sound goes with the main play cell.
    EXPECT_EQ(TheScreenGrid->GetAudibleCell(), std::nullopt);
    // Which cell is the main one is settled while playing, so its name is built from the grid's
    // index plus one.
    EXPECT_EQ(
        message->Text(),
        QString("Sound follows the main play cell, cam%1").arg(TheScreenGrid->GetMainIndex() + 1));
    EXPECT_GE(logIndex(log(), "Audible cell: follows the main play cell"), 0);

    // The zoom of the enlarged cell.
    video(1)->zoomAt(4.0, QPointF(10, 10));
    // cam2 is still enlarged, so Z resets the cell that was just zoomed.
    QTest::keyClick(form.get(), Qt::Key_Z);
    EXPECT_EQ(video(1)->zoom(), 1.0);
    EXPECT_EQ(message->Text(), QString("cam2: Zoom 1\u00d7"));
    // Back to the grid, so that the double click further down starts with no cell enlarged.
    QTest::keyClick(form.get(), Qt::Key_Escape);

    // The labels: off at the start, then on every cell with its channel's name, then off again.
    for (std::size_t i = 0; i < cells.size(); ++i)
        EXPECT_FALSE(video(i)->labelsShown());
    QTest::keyClick(form.get(), Qt::Key_I);
    EXPECT_EQ(message->Text(), "Names shown");
    for (std::size_t i = 0; i < cells.size(); ++i)
        EXPECT_TRUE(video(i)->labelsShown()) << "cell " << i;
    QTest::keyClick(form.get(), Qt::Key_I);
    EXPECT_EQ(message->Text(), "Names hidden");
    for (std::size_t i = 0; i < cells.size(); ++i)
        EXPECT_FALSE(video(i)->labelsShown()) << "cell " << i;

    // A double click enlarges the cell, another returns to the grid.
    QTest::mouseDClick(video(2), Qt::LeftButton);
    // A double click on the same widget toggles: the first enlarges its cell, the second restores
    // the grid.
    EXPECT_EQ(TheScreenGrid->GetEnlargedCell(), 2u);
    QTest::mouseDClick(video(2), Qt::LeftButton);
    EXPECT_EQ(TheScreenGrid->GetEnlargedCell(), std::nullopt);
    // The cells shown again are put where the grid stands, and all play on.
    EXPECT_TRUE(processUntil([] { return TheScreenGrid->GetState() == GridState::Playing; }));
}

// The cell menu offers the cell's actions with their keys, worded for how the cell and the grid
// stand, besides play, the jumps, opening, the help and the viewer's own; an entry does what its
// key does.
TEST(CellMenu, OffersTheCellsActionsWithTheirKeys) {
    // Collects what the menu reports, in order, so that the entries can be checked without a
    // window or a set.
    std::vector<KeyAction> chosen;
    CellMenu::State state;
    // Counted from 0, which is why the entry to enlarge it shows the key 3.
    state.cell = 2;
    CellMenu grid_menu(state, [&](KeyAction action) { chosen.push_back(action); });
    QStringList texts;
    QList<QAction*> entries;
    for (QAction* action : grid_menu.actions())
        if (!action->isSeparator()) {
            texts.push_back(action->text());
            entries.push_back(action);
        }
    // The full list in its order: an entry added, moved or reworded, or a changed key, has to be
    // changed here too. The key follows the tab; entries without a tab have none.
    EXPECT_EQ(texts, (QStringList{"Play\tSpace",
                                  "Back 30 s\tLeft",
                                  "Forward 30 s\tRight",
                                  "Open a set\u2026\tCtrl+O",
                                  "Open a folder of video files\u2026\tCtrl+Shift+O",
                                  "Help\tF1",
                                  "Enlarge\t3",
                                  "Reset zoom\tZ",
                                  "Hear this cell\tA",
                                  "Show names and times\tI",
                                  "Save this cell's picture\tS",
                                  "Save every cell's picture\tCtrl+S",
                                  "Step back a frame\t,",
                                  "Step forward a frame\t.",
                                  "Go to time\u2026\tCtrl+G",
                                  "Slower\t[",
                                  "Faster\t]",
                                  "Normal speed\tBackspace",
                                  "Show this channel a frame later\tAlt+.",
                                  "Show this channel a frame earlier\tAlt+,",
                                  "Show this channel 100 ms later\tAlt+Shift+.",
                                  "Show this channel 100 ms earlier\tAlt+Shift+,",
                                  "Channel offsets\u2026\tCtrl+K",
                                  "Align by sound\u2026\tCtrl+Shift+A",
                                  "Add a mark\u2026\tM",
                                  "Previous mark\tPgUp",
                                  "Next mark\tPgDown",
                                  "Marks\u2026\tCtrl+M",
                                  "Go to where this set was last viewed\tR",
                                  "Forget what is remembered of this set",
                                  "Show or hide the activity timeline\tCtrl+T",
                                  "Next activity in any cell\tN",
                                  "Previous activity in any cell\tShift+N",
                                  "Next activity in this cell\tAlt+N",
                                  "Previous activity in this cell\tAlt+Shift+N",
                                  "Search all of this cell for activity",
                                  "Set the in point here\tShift+I",
                                  "Set the out point here\tShift+O",
                                  "In and out at the marks around here\tShift+M",
                                  "Go to the in point\tAlt+I",
                                  "Go to the out point\tAlt+O",
                                  "Clear the in and out points",
                                  "Export the range\u2026\tCtrl+E",
                                  "Stop\tShift+Space",
                                  "Loop from here\tL",
                                  "Full screen\tF11",
                                  "Recent sets\u2026\tCtrl+R",
                                  "Keys\u2026\tShift+F1"}));
    // Matches the start of the text, so the key and the dots can be left out, but the words must
    // be enough to tell entries apart: "Open a set" does not match "Open a folder". If nothing
    // matches, the failure is noted and the first entry returned, so the caller still has one to
    // use.
    const auto entry = [](const QList<QAction*>& list, const QString& text) {
        for (QAction* action : list)
            if (action->text().startsWith(text))
                return action;
        ADD_FAILURE() << text.toStdString();
        return list.first();
    };
    EXPECT_FALSE(entry(entries, "Reset zoom")->isEnabled()) << "nothing to reset";
    for (const char* text : {"Play", "Enlarge", "Hear this cell", "Save this cell's picture",
                             "Save every cell's picture", "Open a set", "Help", "Keys"})
        entry(entries, text)->trigger();
    // One action per trigger in the order triggered, so an entry tied to the wrong action shows at
    // its place.
    EXPECT_EQ(chosen, (std::vector<KeyAction>{KeyAction::PlayPause, KeyAction::EnlargeCell,
                                              KeyAction::HearCell, KeyAction::SaveCellPicture,
                                              KeyAction::SaveSnapshot, KeyAction::Open,
                                              KeyAction::Help, KeyAction::KeyList}));

    // Each state words its entries.
    struct Worded {
        // Changes one thing in an otherwise plain state.
        std::function<void(CellMenu::State&)> set;
        QString text;
    };
    const Worded worded[] = {
        {[](CellMenu::State& s) { s.enlarged = true; }, "Return to grid\tEsc"},
        {[](CellMenu::State& s) { s.heard = true; }, "Follow the main play cell\tA"},
        {[](CellMenu::State& s) { s.labels_shown = true; }, "Hide names and times\tI"},
        {[](CellMenu::State& s) { s.playing = true; }, "Pause\tSpace"},
        {[](CellMenu::State& s) { s.loop_started = true; }, "Loop up to here\tL"},
        {[](CellMenu::State& s) { s.looping = true; }, "Clear the loop\tL"},
        {[](CellMenu::State& s) { s.full_screen = true; }, "Leave full screen\tF11"},
    };
    for (const Worded& w : worded) {
        // A fresh copy each time, so one case's change does not carry over to the next.
        CellMenu::State changed = state;
        w.set(changed);
        // Nothing is triggered here, only the texts are read, so the callback can be empty.
        CellMenu menu(changed, [](KeyAction) {});
        QStringList shown;
        for (const QAction* action : menu.actions())
            shown.push_back(action->text());
        EXPECT_TRUE(shown.contains(w.text)) << w.text.toStdString();
    }
    // Set only now, since the copies in the loop above were taken from this state.
    state.zoomed = true;
    CellMenu zoomed_menu(state, [](KeyAction) {});
    EXPECT_TRUE(entry(zoomed_menu.actions(), "Reset zoom")->isEnabled());
}

// More channels than cells: the window shows the error under the application's title and stays,
// the strip knows the set's length and nothing plays; a later resize lays out the cells that were
// given.
TEST_F(PlaybackTest, MoreChannelsThanCells) {
    // One channel more than the 32 cells there are.
    const std::string zip = zipOf("33.zip", 33, sets().bytes_b);
    // The fixture's window goes first, since the grid and the set are globals that the viewer made
    // below uses too. That viewer is the real class, which shows its errors in message boxes.
    form.reset();
    std::vector<BoxSeen> seen;
    // Has to be in place before the viewer exists, and to last as long as it, because an
    // unanswered box would hold up the test.
    const auto answering = answerBoxes(seen);
    auto viewer = std::make_unique<TViewerMainF>(std::vector<std::string>{zip});
    viewer->show();
    // A longer limit than usual, as 33 channels are unpacked and measured first.
    ASSERT_TRUE(processUntil([&] { return !seen.empty(); }, 30000));
    // The condition is never met on purpose: it lets the event loop run for 300 ms, so that a
    // second box would have time to appear before they are counted.
    processUntil([] { return false; }, 300);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, "Reached video playback maximum");
    EXPECT_EQ(seen[0].title, "Tessarline");
    EXPECT_EQ(seen[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_EQ(viewer->windowTitle(), "33.zip - Tessarline");
    EXPECT_GT(viewer->GetPlayerDisplay()->Duration(), 0);
    EXPECT_EQ(viewer->GetPlayerDisplay()->Duration(),
              static_cast<int>(TheScreenGrid->GetDuration()));
    // The cells made before the limit was reached are kept; only the 33rd channel has none.
    EXPECT_EQ(TheScreenGrid->GetCells().size(), 32u);
    EXPECT_EQ(TheScreenGrid->GetState(), GridState::Stopped);
    // No columns: the failed open ended before the cells were laid out.
    EXPECT_EQ(TheScreenGrid->GetColumns(), 0u);
    viewer->resize(900, 700);
    ASSERT_TRUE(processUntil([&] { return TheScreenGrid->GetColumns() > 0; }));
    // The resize only places the cells that exist; it neither makes one for the channel left over
    // nor starts playing.
    EXPECT_EQ(TheScreenGrid->GetCells().size(), 32u);
    EXPECT_EQ(TheScreenGrid->GetState(), GridState::Stopped);
}

} // namespace
