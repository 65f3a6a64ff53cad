// Helpers for tests that drive the real main window headless: answering its modal boxes and
// dialogs from inside the event loop, reading the log, and writing small video sets.
// UI thread only.
#pragma once

#include "TViewerMainF.h"

#include <QDropEvent>
#include <QImage>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace windowtest {

// Centres of the strip's buttons in the display's client pixels, as the window configures them.
inline const QPoint kJumpBack(125, 44);
inline const QPoint kPlayPause(185, 43);
inline const QPoint kStop(246, 44);
inline const QPoint kJumpForward(290, 44);
inline const QPoint kFifthEntry(334, 44);

struct BoxSeen {
    QString title;
    QString text;
    int icon = 0; // QMessageBox::Icon
    bool modal = false;
    bool owner_visible = false; // the window that owns the box was on screen
};

class Poller;
// Answers every modal message box as soon as it opens, recording it into seen, for as long as the
// returned poller lives.
std::unique_ptr<Poller> answerBoxes(std::vector<BoxSeen>& seen);

// Runs action, then the event loop for settle_ms, answering every modal message box that opens
// meanwhile and recording its caption and text.
std::vector<BoxSeen> answeringBoxes(const std::function<void()>& action, int settle_ms = 100);

// Calls check every few milliseconds from the event loop (also from inside nested loops, such as a
// load's) until it returns true.
class Poller {
public:
    explicit Poller(std::function<bool()> check);
    bool Done() const { return done_; }

private:
    QTimer timer_;
    std::function<bool()> check_;
    bool done_ = false;
};

// Runs the event loop until done() holds or timeout_ms passes; returns done().
bool processUntil(const std::function<bool()>& done, int timeout_ms = 10000);

// The lines of the log in data_folder, without their time stamps when bare is set.
QStringList logLines(const QString& data_folder, bool bare = false);
// Index of the first bare log line equal to text, or -1.
int logIndex(const QStringList& bare_lines, const QString& text, int from = 0);
// Index of the first bare log line from `from` on that starts with prefix, or -1.
int logPrefixIndex(const QStringList& bare_lines, const QString& prefix, int from = 0);

// A main window whose error boxes the test reads instead of a person.
class TestWindow : public TViewerMainF {
public:
    using TViewerMainF::dropEvent;
    using TViewerMainF::TViewerMainF;

    std::vector<QString> errors;
    int open_dialogs = 0;
    bool real_open_dialog = false; // when false the chooser is only counted

protected:
    void ShowError(const QString& message) override { errors.push_back(message); }
    void ShowOpenDialog() override {
        ++open_dialogs;
        if (real_open_dialog)
            TViewerMainF::ShowOpenDialog();
    }
};

// Asks a window to close as a window manager does; Qt drops such a request while a modal window
// blocks the one asked.
void windowSystemClose(QWidget* window);

// Drops urls on the window as the desktop would after a drag.
void dropUrls(TestWindow& window, const QList<QUrl>& urls);
// Presses and releases a mouse button at a point of a widget.
void click(QWidget* widget, QPoint at, Qt::MouseButton button = Qt::LeftButton);

// A fresh data folder, an input folder and a main window for each test; the window's log is
// closed afterwards.
class WindowFixture : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Shows the window and waits until it is the active one, as a user's window is.
    void ShowActive();
    // A path in the input folder.
    std::string in(const std::string& name) const;
    QString dataFolder() const { return dir.path() + "/Quorvane/Tessarline"; }
    // The log's lines without their time stamps.
    QStringList log() const { return logLines(dataFolder(), true); }

    QTemporaryDir dir;
    std::unique_ptr<TestWindow> form;
};

// Video sets written once per test program into a folder of its own.
struct Sets {
    std::string folder;
    std::string wmv_a;    // 160 x 120, 4 s, with sound
    std::string wmv_b;    // 176 x 144, 3 s, no sound
    std::string wmv_long; // 128 x 96, 40 s, 5 frames a second, no sound
    std::string bytes_a;  // the bytes of wmv_a
    std::string bytes_b;
    std::string bytes_long;
};
const Sets& sets();

// Opens the set at path in window and waits until it plays.
void openAndPlay(TViewerMainF& window, const std::string& path);
// Puts every cell at grid time grid_s, paused, and waits until they show it.
void pauseAt(double grid_s);
// The number a fixture recording drew into a picture; -1 when it cannot be read.
int frameIndexOf(const QImage& picture);

// Writes a zip of stored entries named as given; returns its path.
std::string writeZip(const std::string& path,
                     const std::vector<std::pair<std::string, std::string>>& entries);
void writeFile(const std::string& path, const std::string& bytes);

} // namespace windowtest
