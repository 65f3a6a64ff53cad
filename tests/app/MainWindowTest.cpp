#include "Logger.h"
#include "QtPrinters.h"
#include "TViewerMainF.h"
#include "TessarlineApplication.h"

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

namespace {

struct BoxSeen {
    QString title;
    QString text;
};

// Runs action, then the event loop for settle_ms, answering every modal message box that opens
// meanwhile and recording its caption and text.
std::vector<BoxSeen> answeringBoxes(const std::function<void()>& action, int settle_ms = 100) {
    std::vector<BoxSeen> seen;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&seen] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            seen.push_back({box->windowTitle(), box->text()});
            box->accept();
        }
    });
    poll.start();
    action();
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < settle_ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return seen;
}

QStringList logLines(const QString& data_folder) {
    QFile f(data_folder + "/viewer.log");
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split("\r\n");
    lines.removeLast();
    return lines;
}

class MainWindowTest : public testing::Test {
protected:
    void SetUp() override {
        qputenv("XDG_DATA_HOME", dir.path().toUtf8());
        Application()->SetTitle("Tessarline");
    }
    void TearDown() override { AppLog.SetLogFile("", 0); }

    QString dataFolder() const { return dir.path() + "/Quorvane/Tessarline"; }

    QTemporaryDir dir;
};

TEST_F(MainWindowTest, FirstStartCreatesDataFolderAndLog) {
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
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.last().endsWith(" Application closed"));
}

TEST_F(MainWindowTest, BareWindowLayout) {
    TViewerMainF form({});
    form.show();
    EXPECT_EQ(form.windowTitle(), "Tessarline");
    EXPECT_EQ(form.size(), QSize(673, 520));
    EXPECT_EQ(form.GetMainPanel()->geometry(), QRect(0, 0, 673, 410));
    EXPECT_EQ(form.GetBottomPanel()->geometry(), QRect(0, 410, 673, 110));
    const QImage shot = form.GetMainPanel()->grab().toImage();
    EXPECT_EQ(shot.pixelColor(336, 200), QColor(Qt::black));

    form.resize(900, 700);
    QCoreApplication::processEvents();
    EXPECT_EQ(form.GetMainPanel()->geometry(), QRect(0, 0, 900, 590));
    EXPECT_EQ(form.GetBottomPanel()->geometry(), QRect(0, 590, 900, 110));
}

TEST_F(MainWindowTest, CaptionOfErrorBoxesKeepsTheTitleTakenAtStart) {
    std::unique_ptr<TViewerMainF> form;
    const auto boxes = answeringBoxes([&] {
        form = std::make_unique<TViewerMainF>(std::vector<std::string>{"a.zip", "/x"});
        Application()->SetTitle("day 1.zip - Tessarline");
        form->show();
    });
    EXPECT_EQ(form->GetStartupFile(), "/x");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Tessarline");
    EXPECT_EQ(boxes[0].text, "File does not exist");
    EXPECT_EQ(AppTitle, "Tessarline");
}

TEST_F(MainWindowTest, NothingIsOpenedWithoutArguments) {
    const auto boxes = answeringBoxes([] { TViewerMainF form({"", ""}); });
    EXPECT_TRUE(boxes.empty());
}

// Qt passes drops only during a real drag, so the test hands the drop to the window directly.
class DropTarget : public TViewerMainF {
public:
    using TViewerMainF::dropEvent;
    using TViewerMainF::TViewerMainF;
};

TEST_F(MainWindowTest, OnlyTheFirstDroppedFileIsOpened) {
    DropTarget form(std::vector<std::string>{});
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(dir.path() + "/missing-1.zip"),
                  QUrl::fromLocalFile(dir.path() + "/missing-2.zip")});
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    const auto boxes = answeringBoxes([&] { form.dropEvent(&drop); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "File does not exist");
}

// A widget whose event handler fails, as a handler of the viewer may.
class ThrowingWidget : public QWidget {
protected:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User)
            throw std::runtime_error("Reached video playback maximum");
        return QWidget::event(e);
    }
};

TEST_F(MainWindowTest, ExceptionInAHandlerIsShownAndTheWindowStays) {
    ThrowingWidget widget;
    widget.show();
    const auto boxes =
        answeringBoxes([&] { QCoreApplication::postEvent(&widget, new QEvent(QEvent::User)); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Tessarline");
    EXPECT_EQ(boxes[0].text, "Reached video playback maximum");
    EXPECT_TRUE(widget.isVisible());
}

TEST_F(MainWindowTest, FailingStartUpRaisesTheDataFolderError) {
    qunsetenv("XDG_DATA_HOME");
    const QByteArray home = qgetenv("HOME");
    qunsetenv("HOME");
    try {
        TViewerMainF form({});
        ADD_FAILURE() << "the window was created";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Could not find %APPDATA%");
    }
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
    env.insert("XDG_DATA_HOME", dir.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    viewer.setProcessEnvironment(env);
    viewer.start(QCoreApplication::applicationDirPath() + "/tessarline", {});
    ASSERT_TRUE(viewer.waitForStarted(10000));
    QElapsedTimer clock;
    clock.start();
    while (logLines(dataFolder()).isEmpty() && clock.elapsed() < 10000)
        QThread::msleep(20);
    ASSERT_FALSE(logLines(dataFolder()).isEmpty());
    ::kill(static_cast<pid_t>(viewer.processId()), GetParam().signal_number);
    ASSERT_TRUE(viewer.waitForFinished(10000));
    EXPECT_EQ(viewer.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(viewer.exitCode(), 0);
    const QStringList lines = logLines(dataFolder());
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.last().endsWith(" Application closed")) << lines.last().toStdString();
}

INSTANTIATE_TEST_SUITE_P(App, ViewerProcessTest,
                         testing::Values(SignalCase{"Term", SIGTERM}, SignalCase{"Int", SIGINT},
                                         SignalCase{"Hup", SIGHUP}),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
