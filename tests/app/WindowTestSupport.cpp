/*
 * Helpers for tests that drive the main window inside the test process. Small recordings are
 * written once and shared by all tests, while WindowFixture gives a test its own data folder and
 * window. Since window and test share a thread, waiting means processing events until a condition
 * holds, and message boxes are answered from a timer. The remaining helpers send clicks, drops and
 * close requests, read the log back and write zip sets.
 */
#include "WindowTestSupport.h"

#include "Logger.h"
#include "ScreenGrid.h"
#include "TessarlineApplication.h"
#include "WmvFixture.h"
#include "ZipFixture.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>
#include <QWindow>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <qpa/qwindowsysteminterface.h>
#include <stdexcept>
#include <unistd.h>

namespace windowtest {

// A modal box can hold up the code that opened it, so the answer has to come from a timer. The
// check returns false even after accepting a box, which keeps the Poller going for further ones.
// The list must outlive the returned Poller.
std::unique_ptr<Poller> answerBoxes(std::vector<BoxSeen>& seen) {
    return std::make_unique<Poller>([&seen] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            seen.push_back({box->windowTitle(), box->text(), box->icon(), box->isModal(),
                            box->parentWidget() && box->parentWidget()->isVisible()});
            box->accept();
        }
        return false;
    });
}

// Boxes that open during the action are answered, and so are those that open up to settle_ms after
// it; that time is waited out in full even when none comes.
std::vector<BoxSeen> answeringBoxes(const std::function<void()>& action, int settle_ms) {
    std::vector<BoxSeen> seen;
    // Declared after seen, so the timer is gone before the list it writes to.
    const auto answering = answerBoxes(seen);
    action();
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < settle_ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return seen;
}

// Tries the check every 5 ms while events are processed, until it first returns true. The timer's
// handler keeps this pointer, so a Poller has to stay at its address.
Poller::Poller(std::function<bool()> check) : check_(std::move(check)) {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        if (!done_ && check_()) {
            done_ = true;
            timer_.stop();
        }
    });
    timer_.start();
}

// The condition is asked once more at the end, so one met in the last round still counts. It may
// run again after it was true and should therefore have no side effects.
bool processUntil(const std::function<bool()>& done, int timeout_ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeout_ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// A failed ASSERT leaves just this helper; the calling test goes on unless it checks for a fatal
// failure itself.
void openAndPlay(TViewerMainF& window, const std::string& path) {
    ASSERT_TRUE(window.OpenFile(path)) << path;
    ASSERT_TRUE(
        processUntil([] { return TheScreenGrid->GetState() == GridState::Playing; }, 15000));
}

void pauseAt(double grid_s) {
    TheScreenGrid->Pause();
    TheScreenGrid->SetPlayPos(grid_s);
    ASSERT_TRUE(processUntil([] { return TheScreenGrid->AllShown(); }));
}

// The conversion guarantees the 4 bytes a pixel passed on below, whatever format the picture came
// in.
int frameIndexOf(const QImage& picture) {
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    return fixture::frameIndexAt(image.constBits(), static_cast<int>(image.bytesPerLine()), 4,
                                 image.width(), image.height());
}

QStringList logLines(const QString& data_folder, bool bare) {
    QFile f(data_folder + "/viewer.log");
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split("\r\n");
    // Each line ends in "\r\n", so the last piece is empty, or a line still being written:
    // "a\r\nb" gives only "a".
    lines.removeLast();
    if (bare)
        for (QString& line : lines)
            line = line.mid(24); // "yyyy-mm-dd hh:nn:ss.zzz "
    return lines;
}

// Matches a whole line, unlike logPrefixIndex; both give -1 when there is none. Passing an earlier
// result plus one as from checks the order of two lines.
int logIndex(const QStringList& bare_lines, const QString& text, int from) {
    return static_cast<int>(bare_lines.indexOf(text, from));
}

int logPrefixIndex(const QStringList& bare_lines, const QString& prefix, int from) {
    for (int i = from; i < bare_lines.size(); ++i)
        if (bare_lines[i].startsWith(prefix))
            return i;
    return -1;
}

void click(QWidget* widget, QPoint at, Qt::MouseButton button) {
    const QPointF local(at);
    const QPointF global = widget->mapToGlobal(local);
    // The last button argument is the state after the event: held for the press, none for the
    // release.
    QMouseEvent press(QEvent::MouseButtonPress, local, global, button, button, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, button, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
}

void WindowFixture::SetUp() {
    sets(); // written before the window's log starts
    // Set before the window is built, so that the data folder it looks up lies in the test's own
    // directory.
    qputenv("XDG_DATA_HOME", dir.path().toUtf8());
    Application()->SetTitle("Tessarline");
    std::filesystem::create_directories(in(""));
    form = std::make_unique<TestWindow>(std::vector<std::string>{});
}

void WindowFixture::ShowActive() {
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
}

void WindowFixture::TearDown() {
    // The window goes while the log still has its file, so that lines written on closing are not
    // lost.
    form.reset();
    AppLog.SetLogFile("", 0);
}

std::string WindowFixture::in(const std::string& name) const {
    return dir.path().toStdString() + "/in/" + name;
}

// Takes the path of a close request from the desktop, and has handled it on return. The window
// must have been shown, since windowHandle is null before a native window exists.
void windowSystemClose(QWidget* window) {
    QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(
        window->windowHandle());
}

void dropUrls(TestWindow& window, const QList<QUrl>& urls) {
    QMimeData mime;
    mime.setUrls(urls);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    window.dropEvent(&drop);
}

namespace {

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Sets makeSets() {
    Sets s;
    // The process id keeps test programs running at the same time out of each other's folder.
    s.folder =
        (std::filesystem::temp_directory_path() / ("window-sets-" + std::to_string(::getpid())))
            .string();
    std::filesystem::create_directories(s.folder);
    s.wmv_a = s.folder + "/a.wmv";
    s.wmv_b = s.folder + "/b.wmv";
    s.wmv_long = s.folder + "/long.wmv";
    fixture::WmvSpec a;
    a.width = 160;
    a.height = 120;
    a.duration_s = 4.0;
    fixture::WmvSpec b;
    b.width = 176;
    b.height = 144;
    b.duration_s = 3.0;
    b.audio = false;
    // At 5 frames a second, 40 s make 200 frames, with a key frame every 5 frames or once a
    // second.
    fixture::WmvSpec long_spec;
    long_spec.width = 128;
    long_spec.height = 96;
    long_spec.fps = 5;
    long_spec.keyframe_interval_frames = 5;
    long_spec.duration_s = 40.0;
    long_spec.audio = false;
    for (const auto& [path, spec] :
         {std::pair{s.wmv_a, a}, std::pair{s.wmv_b, b}, std::pair{s.wmv_long, long_spec}})
        if (const std::string error = fixture::writeWmv(path, spec); !error.empty())
            throw std::runtime_error(error);
    s.bytes_a = readAll(s.wmv_a);
    s.bytes_b = readAll(s.wmv_b);
    s.bytes_long = readAll(s.wmv_long);
    return s;
}

// Removes the shared sets when the test program ends.
struct SetsHolder {
    Sets sets = makeSets();
    ~SetsHolder() {
        // Takes the error instead of an exception, which must not leave a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(sets.folder, ignored);
    }
};

} // namespace

const Sets& sets() {
    // Made at the first call and kept until the program ends. If makeSets throws, the next call
    // tries again.
    static const SetsHolder holder;
    return holder.sets;
}

std::string writeZip(const std::string& path,
                     const std::vector<std::pair<std::string, std::string>>& entries) {
    std::vector<zipfixture::Entry> zipped;
    for (const auto& [name, data] : entries) {
        zipfixture::Entry entry;
        entry.name = name;
        entry.data = data;
        entry.store = true;
        zipped.push_back(entry);
    }
    if (const std::string error = zipfixture::writeZip(path, zipped); !error.empty())
        throw std::runtime_error(error);
    return path;
}

void writeFile(const std::string& path, const std::string& bytes) {
    // The stream is closed at the end of the statement, so the file can be opened right after the
    // call.
    std::ofstream(path, std::ios::binary) << bytes;
}

} // namespace windowtest
