/*
 * Checks the main window's log, layout, start-up file, error boxes and orderly exit, each test
 * with a data folder of its own. The window is built in this process except in the signal tests,
 * which start the real program and follow it through its log and exit status. Error boxes are
 * modal and hold up their caller, so calls that raise them run inside answeringBoxes(), which
 * returns what each box showed. The start-up cases read the errors that TestWindow gathered
 * instead.
 */
#include "EventLoopWait.h"
#include "Logger.h"
#include "QtPrinters.h"
#include "StripLayout.h"
#include "TPNGComponent.h"
#include "TPlayerDisplay.h"
#include "TQrPNGButton.h"
#include "TViewerMainF.h"
#include "TessarlineApplication.h"
#include "WindowTestSupport.h"

#include <QApplication>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace windowtest;

namespace {

class MainWindowTest : public testing::Test {
protected:
    // Runs before the test body, so a window built there already finds the temporary folder and
    // the plain title. Both settings belong to the whole process and would otherwise carry over
    // from the test before.
    void SetUp() override {
        qputenv("XDG_DATA_HOME", dir.path().toUtf8());
        Application()->SetTitle("Tessarline");
    }
    // AppLog outlives the fixture, so its file is set anew here, before `dir` is destroyed and
    // deletes the folder the log was in.
    void TearDown() override { AppLog.SetLogFile("", 0); }

    QString dataFolder() const { return dir.path() + "/Quorvane/Tessarline"; }

    // Googletest makes a new fixture for each test, so each starts with an empty folder and the
    // log lines counted are its own.
    QTemporaryDir dir;
};

TEST_F(MainWindowTest, FirstStartCreatesDataFolderAndLog) {
    // Without this check a folder that was already there would let the test pass though the window
    // had created nothing.
    ASSERT_FALSE(QFile::exists(dataFolder()));
    TViewerMainF form({});
    EXPECT_EQ(QString::fromStdString(form.GetDataFolderPath()), dataFolder());
    const QStringList lines = logLines(dataFolder());
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(QRegularExpression(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} Initialized logging$)")
                    .match(lines.first())
                    .hasMatch())
        << lines.first().toStdString();
}

TEST_F(MainWindowTest, DestroyingTheWindowLogsApplicationClosed) {
    { TViewerMainF form({}); }
    const QStringList lines = logLines(dataFolder());
    // Exactly the opening and the closing line: a start in an empty folder has nothing else to
    // report.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.last().endsWith(" Application closed"));
}

TEST_F(MainWindowTest, BareWindowLayout) {
    TViewerMainF form({});
    form.show();
    EXPECT_EQ(form.windowTitle(), "Tessarline");
    EXPECT_EQ(form.size(), QSize(673, 520));
    EXPECT_EQ(form.GetMainPanel()->geometry(), QRect(0, 0, 673, 410));
    // The strip keeps its height of 110 and the main panel takes the rest: 520 - 110 = 410 here,
    // and 700 - 110 = 590 after the resize below.
    EXPECT_EQ(form.GetBottomPanel()->geometry(), QRect(0, 410, 673, 110));
    const QImage shot = form.GetMainPanel()->grab().toImage();
    EXPECT_EQ(shot.pixelColor(336, 200), QColor(Qt::black));

    form.resize(900, 700);
    QCoreApplication::processEvents();
    EXPECT_EQ(form.GetMainPanel()->geometry(), QRect(0, 0, 900, 590));
    EXPECT_EQ(form.GetBottomPanel()->geometry(), QRect(0, 590, 900, 110));
}

TEST_F(MainWindowTest, AssemblyPlacesButtonsAboveTheDisplay) {
    TViewerMainF form({});
    form.show();
    QCoreApplication::processEvents();
    auto* open_btn = form.findChild<TQrPNGButton*>("OpenBtn");
    auto* settings_btn = form.findChild<TQrPNGButton*>("SettingsBtn");
    TPlayerDisplay* display = form.GetPlayerDisplay();
    ASSERT_TRUE(open_btn && settings_btn && display);
    EXPECT_EQ(open_btn->parentWidget(), form.GetBottomPanel());
    EXPECT_EQ(open_btn->geometry(), QRect(32, 19, 48, 48));
    EXPECT_TRUE(open_btn->isVisible());
    EXPECT_EQ(open_btn->Color(), QColor(64, 64, 64));
    EXPECT_FALSE(open_btn->ImgNormal()->Image().isNull());
    // Compares the component pointers: the normal and the pressed state share one object. The
    // hover state is compared by image, so it must really look different.
    EXPECT_EQ(open_btn->ImgNormal(), open_btn->ImgClick());
    EXPECT_NE(open_btn->ImgOver()->Image(), open_btn->ImgNormal()->Image());
    EXPECT_FALSE(settings_btn->isVisible());
    // Leaves 673 - 635 - 24 = 14 pixels to the right. The same margin is expected at a width of
    // 900, where 862 + 24 + 14 = 900.
    EXPECT_EQ(settings_btn->geometry(), QRect(635, 6, 24, 24));

    // The display fills the strip behind the open button and is configured for this window.
    EXPECT_EQ(display->parentWidget(), form.GetBottomPanel());
    EXPECT_EQ(display->geometry(), QRect(0, 0, 673, 110));
    // (56, 43) is the middle of the open button, 32 + 24 and 19 + 24. The display covers that
    // point too, so finding the button proves it is stacked on top; x = 185 lies beyond the button
    // and must reach the display.
    EXPECT_EQ(form.GetBottomPanel()->childAt(56, 43), open_btn);
    EXPECT_EQ(form.GetBottomPanel()->childAt(185, 43), display);
    EXPECT_EQ(display->Type(), -1);
    EXPECT_EQ(display->ButtonTop(), art::kStripTop);
    EXPECT_EQ(display->TextTop(), 27);
    // Fatal on a mismatch, because the loop indexes both tables with the same i.
    ASSERT_EQ(std::size(art::kStripButtons), DisplayButtons.size());
    for (std::size_t i = 0; i < DisplayButtons.size(); ++i) {
        const DisplayButton& entry = DisplayButtons[i];
        const art::StripButton& expected = art::kStripButtons[i];
        EXPECT_EQ(QPoint(entry.Center), QPoint(expected.centre_x, expected.centre_y)) << i;
        EXPECT_EQ(entry.Radius, expected.hit_radius) << i;
        EXPECT_EQ(entry.Margin, expected.margin) << i;
        EXPECT_EQ(entry.AltCode, expected.alt_code) << i;
        EXPECT_EQ(entry.Code, expected.code) << i;
    }

    // Widening the window keeps the hidden settings button at the right edge.
    form.resize(900, 700);
    QCoreApplication::processEvents();
    EXPECT_EQ(display->geometry(), QRect(0, 0, 900, 110));
    EXPECT_EQ(settings_btn->geometry(), QRect(862, 6, 24, 24));
    EXPECT_EQ(open_btn->geometry(), QRect(32, 19, 48, 48));
}

TEST_F(MainWindowTest, CaptionOfErrorBoxesKeepsTheTitleTakenAtStart) {
    // Declared outside the lambda so that the window outlives the call and can be examined after
    // the box is closed.
    std::unique_ptr<TViewerMainF> form;
    const auto boxes = answeringBoxes([&] {
        form = std::make_unique<TViewerMainF>(std::vector<std::string>{"a.zip", "/x"});
        // Changed after construction but before the window is shown: the box must still carry the
        // title of the moment the window was built, as AppTitle does.
        Application()->SetTitle("day 1.zip - Tessarline");
        form->show();
    });
    // Of two names the last one wins, so "a.zip" is never tried and a single box appears.
    EXPECT_EQ(form->GetStartupFile(), "/x");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Tessarline");
    EXPECT_EQ(boxes[0].text, "File does not exist");
    // The box may come up only once its owner is on screen, not during construction.
    EXPECT_TRUE(boxes[0].owner_visible);
    EXPECT_EQ(AppTitle, "Tessarline");
    EXPECT_EQ(form->windowTitle(), "Tessarline");
}

// One command line and the error texts expected from it; an empty `errors` means that no file was
// tried.
struct StartupCase {
    const char* label;
    std::vector<std::string> arguments;
    std::vector<QString> errors;
};

class StartupOpenTest : public MainWindowTest, public testing::WithParamInterface<StartupCase> {};

// The start-up timer opens the last non-empty argument, and nothing without one.
TEST_P(StartupOpenTest, OnlyANamedFileIsOpenedAtStart) {
    TestWindow form(GetParam().arguments);
    auto* timer = form.findChild<QTimer*>("StartupTimer");
    ASSERT_TRUE(timer && timer->isActive());
    // The timer has to run out before the errors are read, or the cases expecting none would pass
    // without the start-up step having happened.
    ASSERT_TRUE(testsupport::waitFor([&] { return !timer->isActive(); }));
    EXPECT_EQ(form.errors, GetParam().errors);
}

// The missing file is followed by an empty argument, which must not displace it: the last
// non-empty one counts.
INSTANTIATE_TEST_SUITE_P(App, StartupOpenTest,
                         testing::Values(StartupCase{"NoArguments", {}, {}},
                                         StartupCase{"EmptyArguments", {"", ""}, {}},
                                         StartupCase{"MissingFile",
                                                     {"/nonexistent/set.zip", ""},
                                                     {"File does not exist"}}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(MainWindowTest, ErrorBoxIsModalWithTheErrorIcon) {
    TViewerMainF form({});
    form.show();
    const auto boxes =
        answeringBoxes([&] { form.OpenFile((dir.path() + "/missing.zip").toStdString()); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Tessarline");
    EXPECT_EQ(boxes[0].text, "File does not exist");
    EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(boxes[0].modal);
}

TEST_F(MainWindowTest, FailingStartUpRaisesTheDataFolderError) {
    // With both variables gone there is no place left to derive the data folder from, so the
    // constructor has to throw.
    qunsetenv("XDG_DATA_HOME");
    const QByteArray home = qgetenv("HOME");
    qunsetenv("HOME");
    try {
        TViewerMainF form({});
        ADD_FAILURE() << "the window was created";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Could not find %APPDATA%");
    }
    // Put back for the tests that follow in this process. XDG_DATA_HOME needs no such step, since
    // SetUp() sets it each time.
    qputenv("HOME", home);
}

struct SignalCase {
    const char* label;
    int signal_number;
};

class ViewerProcessTest : public MainWindowTest, public testing::WithParamInterface<SignalCase> {};

// The viewer as a user runs it: it starts, logs, and on a termination signal closes its window in
// order, so the last line of the log is the closing one and the exit code is 0.
TEST_P(ViewerProcessTest, TerminationSignalClosesTheWindowInOrder) {
    QProcess viewer;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child gets the same folder, so logLines() here reads the log that the child writes.
    env.insert("XDG_DATA_HOME", dir.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    viewer.setProcessEnvironment(env);
    viewer.start(QCoreApplication::applicationDirPath() + "/tessarline", {});
    ASSERT_TRUE(viewer.waitForStarted(10000));
    QElapsedTimer clock;
    clock.start();
    // The first log line shows that start-up is under way. A signal sent sooner could arrive
    // before the program handles it, and its default action would kill the process.
    while (logLines(dataFolder()).isEmpty() && clock.elapsed() < 10000)
        QThread::msleep(20);
    ASSERT_FALSE(logLines(dataFolder()).isEmpty());
    ::kill(static_cast<pid_t>(viewer.processId()), GetParam().signal_number);
    ASSERT_TRUE(viewer.waitForFinished(10000));
    // A process killed by the signal would report CrashExit, so this tells an orderly close from a
    // plain kill.
    EXPECT_EQ(viewer.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(viewer.exitCode(), 0);
    const QStringList lines = logLines(dataFolder());
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.last().endsWith(" Application closed")) << lines.last().toStdString();
}

// All three signals end a process by default, so each case fails unless the viewer handles that
// signal itself.
INSTANTIATE_TEST_SUITE_P(App, ViewerProcessTest,
                         testing::Values(SignalCase{"Term", SIGTERM}, SignalCase{"Int", SIGINT},
                                         SignalCase{"Hup", SIGHUP}),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
