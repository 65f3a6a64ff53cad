// Opening sets in the real main window: the result messages, the caption, drops, the chooser,
// paths of any length and script, errors inside loading, and loads slow enough for the progress
// dialog.
#include "GatedEdit.h"
#include "Logger.h"
#include "MediaGridPlayer.h"
#include "ProbeVideoEdit.h"
#include "QtPrinters.h"
#include "ScreenGrid.h"
#include "SetLoader.h"
#include "TPlayerDisplay.h"
#include "TQrPNGButton.h"
#include "TessarlineApplication.h"
#include "VideoSet.h"
#include "WindowTestSupport.h"
#include "ZipFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <atomic>
#include <filesystem>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;
using namespace windowtest;

namespace {

class OpenSetTest : public WindowFixture {
protected:
    QProgressDialog* progress() const { return form->findChild<QProgressDialog*>("LoadProgress"); }
    std::string tempFolder() const { return dataFolder().toStdString() + "/temp"; }
    // Files left in the extraction folder (each viewer extracts into a folder of its own in it).
    std::vector<std::string> leftInTemp() const {
        std::vector<std::string> names;
        std::error_code ignored;
        for (const auto& entry : fs::recursive_directory_iterator(tempFolder(), ignored))
            if (!entry.is_directory())
                names.push_back(entry.path().filename().string());
        return names;
    }
    std::string twoChannelZip(const std::string& name) const {
        return writeZip(in(name), {{"cam1.wmv", sets().bytes_a}, {"cam2.wmv", sets().bytes_b}});
    }
};

struct ResultCase {
    const char* label;
    const char* name;                             // in the input folder
    std::function<void(const std::string&)> make; // creates the file; null: none
    const char* error;                            // empty: opened
    std::size_t channels;
};

class OpenResultTest : public OpenSetTest, public testing::WithParamInterface<ResultCase> {};

TEST_P(OpenResultTest, ResultShowsItsMessageOrTheSet) {
    const ResultCase& c = GetParam();
    const std::string path = in(c.name);
    if (c.make)
        c.make(path);
    const bool opened = form->OpenFile(path);
    EXPECT_EQ(opened, std::string(c.error).empty());
    if (std::string(c.error).empty()) {
        EXPECT_TRUE(form->errors.empty()) << form->errors.front().toStdString();
        EXPECT_EQ(form->windowTitle(), QString::fromUtf8(c.name) + " - Tessarline");
        EXPECT_EQ(Application()->Title(), form->windowTitle());
    } else {
        ASSERT_EQ(form->errors.size(), 1u);
        // The first line as it always was; below it, for a file that is there, its name.
        const QStringList lines = form->errors[0].split('\n');
        EXPECT_EQ(lines[0], c.error);
        if (QFile::exists(QString::fromStdString(path)) && lines[0] != "File does not exist") {
            EXPECT_TRUE(form->errors[0].contains(QString::fromUtf8(c.name)))
                << form->errors[0].toStdString();
        }
        EXPECT_EQ(form->windowTitle(), "Tessarline");
    }
    EXPECT_EQ(TheVideoSet->Channels.size(), c.channels);
    // A shown set has a cell per channel and plays; a failed one leaves the grid empty.
    EXPECT_EQ(TheScreenGrid->GetCells().size(), c.channels);
    EXPECT_EQ(TheScreenGrid->GetState(), c.channels > 0 ? GridState::Starting : GridState::Stopped);
    EXPECT_EQ(form->GetPlayerDisplay()->Duration(), static_cast<int>(TheVideoSet->MaxDuration));
}

INSTANTIATE_TEST_SUITE_P(
    Window, OpenResultTest,
    testing::Values(
        ResultCase{"Missing", "gone.zip", nullptr, "File does not exist", 0},
        ResultCase{"Folder", "folder.wmv", [](const std::string& p) { fs::create_directory(p); },
                   "File does not exist", 0},
        ResultCase{"TextFile", "notes.txt", [](const std::string& p) { writeFile(p, "hello"); },
                   "Unsupported video file format", 0},
        ResultCase{"BrokenWmv", "broken.wmv",
                   [](const std::string& p) { writeFile(p, "not a video at all"); },
                   "Could not open file", 0},
        ResultCase{"BrokenZip", "broken.zip",
                   [](const std::string& p) { writeFile(p, "PK not an archive"); },
                   "Could not open file", 0},
        ResultCase{"ZipWithoutVideo", "papers.zip",
                   [](const std::string& p) {
                       writeZip(p, {{"readme.txt", "words"}});
                   },
                   "papers.zip holds no video channel", 0},
        ResultCase{"Flv", "clip.flv", [](const std::string& p) { writeFile(p, sets().bytes_a); },
                   "Unsupported video file format", 0},
        ResultCase{"BrokenMp4", "broken.mp4",
                   [](const std::string& p) { writeFile(p, "not a video at all"); },
                   "Could not open file", 0},
        ResultCase{"Wmv", "cam.wmv", [](const std::string& p) { writeFile(p, sets().bytes_a); }, "",
                   1},
        ResultCase{"AsfOfWmvBytes", "cam.asf",
                   [](const std::string& p) { writeFile(p, sets().bytes_a); }, "", 1},
        ResultCase{"Zip", "day 1.zip",
                   [](const std::string& p) {
                       writeZip(p, {{"cam1.wmv", sets().bytes_a}, {"cam2.wmv", sets().bytes_b}});
                   },
                   "", 2}),
    [](const auto& info) { return std::string(info.param.label); });

// A set that cannot be unpacked says why: the disk is too full, or the folder cannot be written.
TEST_F(OpenSetTest, FullDiskAndUnwritableFolderSayWhy) {
    const std::string huge = in("huge.zip");
    ASSERT_EQ(zipfixture::writeHugeStoredZip(huge, "huge.wmv", 1ull << 42), "");
    EXPECT_FALSE(form->OpenFile(huge));
    ASSERT_EQ(form->errors.size(), 1u);
    EXPECT_TRUE(QRegularExpression(
                    R"(^Not enough space to unpack huge\.zip: 4398047 MB needed, \d+ MB free$)")
                    .match(form->errors[0])
                    .hasMatch())
        << form->errors[0].toStdString();
    EXPECT_GE(logPrefixIndex(log(), "Not enough space in "), 0);

    form->errors.clear();
    fs::remove_all(tempFolder());
    writeFile(tempFolder(), "not a folder");
    EXPECT_FALSE(form->OpenFile(twoChannelZip("day 1.zip")));
    EXPECT_EQ(form->errors,
              std::vector<QString>{"Cannot write to " + QString::fromStdString(tempFolder())});
    EXPECT_EQ(form->windowTitle(), "Tessarline");
    EXPECT_TRUE(TheVideoSet->Channels.empty());
}

TEST_F(OpenSetTest, FailedOpenAfterASuccessKeepsTheCaption) {
    ASSERT_TRUE(form->OpenFile(twoChannelZip("day 1.zip")));
    writeFile(in("broken.wmv"), "junk");
    EXPECT_FALSE(form->OpenFile(in("broken.wmv")));
    EXPECT_EQ(form->windowTitle(), "day 1.zip - Tessarline");
    EXPECT_EQ(Application()->Title(), "day 1.zip - Tessarline");
    EXPECT_EQ(TheVideoSet->Channels.size(), 2u);
}

TEST_F(OpenSetTest, MissingFileLeavesTheOpenSetAlone) {
    ASSERT_TRUE(form->OpenFile(twoChannelZip("day 1.zip")));
    EXPECT_FALSE(form->OpenFile(in("gone.zip")));
    EXPECT_EQ(TheVideoSet->Channels.size(), 2u);
    EXPECT_EQ(leftInTemp().size(), 2u);
    EXPECT_EQ(form->windowTitle(), "day 1.zip - Tessarline");
}

// Paths are handed on as the file system spells them: no length limit of old systems, no
// narrowing to one code page.
TEST_F(OpenSetTest, LongAndNonAsciiPathsOpen) {
    std::string folder = in("");
    const std::string part = "Überwachung ☆ Kamera 日本 Nacht ";
    for (int level = 0; level < 4; ++level)
        folder += part + part + std::to_string(level) + "/";
    fs::create_directories(folder);
    ASSERT_GT(folder.size(), 300u);
    const std::string zip = writeZip(folder + "Nacht ü 夜.zip",
                                     {{"Tür 1.wmv", sets().bytes_a}, {"b.wmv", sets().bytes_b}});
    const std::string wmv = folder + "Straße 2.wmv";
    writeFile(wmv, sets().bytes_b);

    EXPECT_TRUE(form->OpenFile(zip));
    EXPECT_EQ(form->windowTitle(), QString::fromUtf8("Nacht ü 夜.zip - Tessarline"));
    ASSERT_EQ(TheVideoSet->Channels.size(), 2u);
    EXPECT_EQ(fs::path(TheVideoSet->Channels[0].FileName).filename().string(), "Tür 1.wmv");

    dropUrls(*form, {QUrl::fromLocalFile(QString::fromStdString(wmv))});
    EXPECT_EQ(form->windowTitle(), QString::fromUtf8("Straße 2.wmv - Tessarline"));
    ASSERT_EQ(TheVideoSet->Channels.size(), 1u);
    EXPECT_EQ(TheVideoSet->Channels[0].FileName, wmv);
    EXPECT_TRUE(form->errors.empty());
}

// Measures like the real component but fails on the call given, as a library may.
class FailingEdit : public VideoEdit {
public:
    explicit FailingEdit(int failing_call) : failing_call_(failing_call) {}
    MediaProbe::Result MeasureFile(const std::string& path) override {
        if (++calls_ == failing_call_)
            throw std::runtime_error("probe exploded");
        return probe_.MeasureFile(path);
    }

private:
    ProbeVideoEdit probe_;
    int failing_call_;
    int calls_ = 0;
};

TEST_F(OpenSetTest, ErrorInsideLoadingIsReportedAndLeavesNothing) {
    FailingEdit failing(2);
    TheVideoSet->SetVideoEdit(&failing);
    const std::string zip = twoChannelZip("day 1.zip");
    EXPECT_FALSE(form->OpenFile(zip));
    ASSERT_EQ(form->errors.size(), 1u);
    EXPECT_EQ(form->errors[0].section('\n', 0, 0), "Could not open file");
    EXPECT_TRUE(TheVideoSet->Channels.empty());
    EXPECT_TRUE(leftInTemp().empty());
    EXPECT_EQ(form->windowTitle(), "Tessarline");
    EXPECT_GE(logIndex(log(), "Loading failed: probe exploded"), 0);
}

TEST_F(OpenSetTest, SecondSetDeletesTheFirstSetsFilesBeforeItLoads) {
    const std::string first = twoChannelZip("first.zip");
    const std::string second = writeZip(in("second.zip"), {{"other.wmv", sets().bytes_b}});
    ASSERT_TRUE(form->OpenFile(first));
    const std::vector<std::string> first_files = {TheVideoSet->Channels[0].FileName,
                                                  TheVideoSet->Channels[1].FileName};
    ASSERT_TRUE(form->OpenFile(second));
    for (const std::string& file : first_files)
        EXPECT_FALSE(fs::exists(file)) << file;
    EXPECT_EQ(leftInTemp(), std::vector<std::string>{"other.wmv"});
    const QStringList lines = log();
    const int loading_second = logIndex(lines, QString::fromStdString("to load: " + second));
    ASSERT_GE(loading_second, 0);
    for (const std::string& file : first_files) {
        const int deleted = logIndex(lines, QString::fromStdString("Deleted " + file));
        EXPECT_GE(deleted, 0) << file;
        EXPECT_LT(deleted, loading_second) << file;
    }
    EXPECT_EQ(form->windowTitle(), "second.zip - Tessarline");
}

TEST_F(OpenSetTest, OnlyTheFirstDroppedItemCounts) {
    writeFile(in("notes.txt"), "words");
    writeFile(in("cam.wmv"), sets().bytes_a);
    dropUrls(*form, {QUrl::fromLocalFile(QString::fromStdString(in("notes.txt"))),
                     QUrl::fromLocalFile(QString::fromStdString(in("cam.wmv")))});
    ASSERT_EQ(form->errors.size(), 1u);
    EXPECT_EQ(form->errors[0].section('\n', 0, 1), "Unsupported video file format\nnotes.txt");
    EXPECT_EQ(form->windowTitle(), "Tessarline");

    // A first item that is no local file opens nothing, not even the local file after it.
    form->errors.clear();
    dropUrls(*form, {QUrl("https://example.com/cam.wmv"),
                     QUrl::fromLocalFile(QString::fromStdString(in("cam.wmv")))});
    EXPECT_TRUE(form->errors.empty());
    EXPECT_EQ(form->windowTitle(), "Tessarline");
    EXPECT_TRUE(TheVideoSet->Channels.empty());
}

// The chooser's filters: a set's archive first and preselected, then one recording as ever, then
// every recording the viewer takes, then anything; several files chosen are one set.
TEST_F(OpenSetTest, ChooserOffersTheFiltersAndOpensTheChosenFiles) {
    writeFile(in("cam.wmv"), sets().bytes_a);
    writeFile(in("door.asf"), sets().bytes_b);
    form->real_open_dialog = true;
    QStringList filters;
    QString selected_filter;
    bool existing_only = false;
    QString choose = "\"cam.wmv\"";
    const auto answer = [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return false;
        filters = dialog->nameFilters();
        selected_filter = dialog->selectedNameFilter();
        existing_only = dialog->fileMode() == QFileDialog::ExistingFiles;
        dialog->setDirectory(QString::fromStdString(in("")));
        dialog->selectNameFilter(filters.last());
        // Typed, as a person picks several: each name in quotes.
        dialog->findChild<QLineEdit*>("fileNameEdit")->setText(choose);
        static_cast<QDialog*>(dialog)->accept();
        return true;
    };
    Poller chooser(answer);
    emit form->findChild<TQrPNGButton*>("OpenBtn")->OnClick2(nullptr);
    EXPECT_TRUE(chooser.Done());
    EXPECT_EQ(filters, QStringList({"Video file set (*.zip)", "Video file (*.wmv)",
                                    "Video files (*.wmv *.asf *.mp4 *.m4v *.mov *.mkv *.webm "
                                    "*.avi *.ts *.mts *.m2ts)",
                                    "All files (*.*)"}));
    EXPECT_EQ(selected_filter, "Video file set (*.zip)");
    EXPECT_TRUE(existing_only);
    EXPECT_EQ(form->windowTitle(), "cam.wmv - Tessarline");

    choose = "\"door.asf\" \"cam.wmv\"";
    Poller both(answer);
    emit form->findChild<TQrPNGButton*>("OpenBtn")->OnClick2(nullptr);
    EXPECT_TRUE(both.Done());
    EXPECT_EQ(form->windowTitle(), "door.asf +1 - Tessarline");
    ASSERT_EQ(TheVideoSet->Channels.size(), 2u);
    EXPECT_EQ(TheVideoSet->Channels[0].FileName, in("door.asf"));
    EXPECT_EQ(TheVideoSet->Channels[1].FileName, in("cam.wmv"));

    Poller cancel([&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog)
            dialog->reject();
        return dialog != nullptr;
    });
    emit form->findChild<TQrPNGButton*>("OpenBtn")->OnClick2(nullptr);
    EXPECT_TRUE(cancel.Done());
    EXPECT_EQ(form->windowTitle(), "door.asf +1 - Tessarline");
    EXPECT_TRUE(form->errors.empty());
}

// Measures like the real component, slowly, so that a load lasts long enough to be watched.
class SlowEdit : public VideoEdit {
public:
    MediaProbe::Result MeasureFile(const std::string& path) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return probe_.MeasureFile(path);
    }

private:
    ProbeVideoEdit probe_;
};

class SlowLoadTest : public OpenSetTest {
protected:
    void SetUp() override {
        OpenSetTest::SetUp();
        TheVideoSet->SetVideoEdit(&slow);
        std::vector<std::pair<std::string, std::string>> entries;
        for (int i = 1; i <= 6; ++i)
            entries.push_back({"cam" + std::to_string(i) + ".wmv", sets().bytes_a});
        zip = writeZip(in("long day.zip"), entries);
        form->show();
    }

    SlowEdit slow;
    std::string zip;
};

TEST_F(SlowLoadTest, ProgressDialogCancelsAndLeavesNothing) {
    QElapsedTimer clock;
    qint64 shown_after_ms = -1;
    QString label;
    bool second_open = true;
    int open_clicks = 0;
    QObject::connect(form->findChild<TQrPNGButton*>("OpenBtn"), &TQrPNGButton::OnClick2,
                     [&open_clicks] { ++open_clicks; });
    Poller watcher([&] {
        QProgressDialog* dialog = progress();
        if (!dialog || !dialog->isVisible())
            return false;
        shown_after_ms = clock.elapsed();
        label = dialog->labelText();
        // The window goes on working, but takes no input and opens nothing else meanwhile.
        second_open = form->OpenFile(in("long day.zip"));
        click(form->findChild<TQrPNGButton*>("OpenBtn"), QPoint(24, 24));
        dialog->findChild<QPushButton*>()->click();
        return true;
    });
    clock.start();
    EXPECT_FALSE(form->OpenFile(zip));
    ASSERT_TRUE(watcher.Done());
    EXPECT_GE(shown_after_ms, 400);
    EXPECT_TRUE(label.contains("long day.zip")) << label.toStdString();
    EXPECT_TRUE(label.contains("extracted")) << label.toStdString();
    EXPECT_FALSE(second_open);
    EXPECT_EQ(open_clicks, 0);
    EXPECT_FALSE(form->GetLoader()->Busy());
    EXPECT_EQ(progress(), nullptr);
    // Cancelled like a failed open, without a message.
    EXPECT_TRUE(form->errors.empty());
    EXPECT_TRUE(TheVideoSet->Channels.empty());
    EXPECT_TRUE(leftInTemp().empty());
    EXPECT_EQ(form->windowTitle(), "Tessarline");
    EXPECT_GE(logIndex(log(), QString::fromStdString("Loading cancelled: " + zip)), 0);
}

struct DelayCase {
    const char* label;
    int delay_ms;
    bool shown; // while the load is held
};

class DialogDelayTest : public OpenSetTest, public testing::WithParamInterface<DelayCase> {};

// The dialog waits for its delay: a load that ends before it never shows one, a load that
// outlasts it does.
TEST_P(DialogDelayTest, TheDialogShowsOnlyOnceItsDelayHasPassed) {
    GatedEdit gated;
    TheVideoSet->SetVideoEdit(&gated);
    form->GetLoader()->SetDialogDelay(GetParam().delay_ms);
    form->show();
    bool shown = false;
    int turns_held = 0;
    Poller watcher([&] {
        if (!gated.waiting)
            return false;
        shown = shown || (progress() && progress()->isVisible());
        // Some turns of the loop while the load is held, then it may end.
        if (!shown && ++turns_held < 10)
            return false;
        gated.Open();
        return true;
    });
    EXPECT_TRUE(form->OpenFile(twoChannelZip("short.zip")));
    EXPECT_TRUE(watcher.Done());
    EXPECT_EQ(shown, GetParam().shown);
    EXPECT_EQ(progress(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Window, DialogDelayTest,
                         testing::Values(DelayCase{"NeverDue", std::numeric_limits<int>::max(),
                                                   false},
                                         DelayCase{"DueAtOnce", 0, true}),
                         [](const auto& info) { return std::string(info.param.label); });

// Counts the paint events a widget gets.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

TEST_F(SlowLoadTest, WindowRepaintsButLaysOutNothingUntilTheSetIsLoaded) {
    PaintCounter counter;
    form->GetMainPanel()->installEventFilter(&counter);
    int paints_during_load = -1;
    bool cells_during_load = true;
    int display_type_during_load = 0;
    bool resized = false;
    Poller watcher([&] {
        if (!progress())
            return false;
        if (!resized) {
            counter.paints = 0;
            form->resize(900, 600);
            dropUrls(*form, {QUrl::fromLocalFile(QString::fromStdString(zip))});
            resized = true;
            return false;
        }
        if (form->GetMainPanel()->width() != 900 || counter.paints == 0)
            return false;
        paints_during_load = counter.paints;
        cells_during_load = TheScreenGrid->HasCells();
        display_type_during_load = form->GetPlayerDisplay()->Type();
        return true;
    });
    EXPECT_TRUE(form->OpenFile(zip));
    ASSERT_TRUE(watcher.Done());
    EXPECT_GT(paints_during_load, 0);
    EXPECT_FALSE(cells_during_load);
    EXPECT_EQ(display_type_during_load, -1);
    // Laid out once, for the size the window has now; the drop opened nothing.
    const QStringList lines = log();
    EXPECT_EQ(lines.count("Render. Spares: 32 Channels: 6"), 1);
    EXPECT_EQ(lines.filter("to load: ").size(), 1);
    EXPECT_EQ(TheScreenGrid->GetCells().size(), 6u);
    EXPECT_EQ(TheScreenGrid->GetCellWidth() * static_cast<int>(TheScreenGrid->GetColumns()),
              900 - 900 % static_cast<int>(TheScreenGrid->GetColumns()));
    EXPECT_TRUE(form->errors.empty());
}

struct CloseCase {
    const char* label;
    std::function<void(TestWindow&, QProgressDialog&)> close;
    bool window_closes;
};

class LoadCloseTest : public SlowLoadTest, public testing::WithParamInterface<CloseCase> {};

// A request to close, from the program or the window system, stops the load and leaves nothing;
// the window closes once the load has let go, while closing the dialog only cancels.
TEST_P(LoadCloseTest, CloseRequestCancelsTheLoad) {
    Poller closer([&] {
        if (!progress() || !progress()->isVisible())
            return false;
        GetParam().close(*form, *progress());
        return true;
    });
    EXPECT_FALSE(form->OpenFile(zip));
    EXPECT_TRUE(closer.Done());
    if (GetParam().window_closes)
        EXPECT_TRUE(processUntil([&] { return !form->isVisible(); }));
    else
        EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->errors.empty());
    EXPECT_TRUE(leftInTemp().empty());
    EXPECT_TRUE(TheVideoSet->Channels.empty());
    EXPECT_GE(logIndex(log(), QString::fromStdString("Loading cancelled: " + zip)), 0);
    EXPECT_LT(log().filter(QRegularExpression("^Video channel ")).size(), 6);
}

INSTANTIATE_TEST_SUITE_P(
    Window, LoadCloseTest,
    testing::Values(
        CloseCase{"Program", [](TestWindow& window, QProgressDialog&) { window.close(); }, true},
        CloseCase{"WindowSystem",
                  [](TestWindow& window, QProgressDialog&) { windowSystemClose(&window); }, true},
        CloseCase{"DialogByWindowSystem",
                  [](TestWindow&, QProgressDialog& dialog) { windowSystemClose(&dialog); }, false}),
    [](const auto& info) { return std::string(info.param.label); });

} // namespace

// File names are bytes: a name that is not valid UTF-8 reaches the measuring and every player
// unchanged from the command line and from a drop (the open dialog gives its choice as a URL
// too); where only text that stands for more than one file is known, the file is refused with a
// message rather than shown as a black cell.
TEST_F(OpenSetTest, NamesThatAreNotValidUtf8OpenTheFileTheyName) {
    const std::string name = in("cam \xff 1.wmv");
    writeFile(name, sets().bytes_a);
    const QString text = QFile::decodeName(QByteArray::fromStdString(name));
    const auto plays = [&](const char* how) {
        SCOPED_TRACE(how);
        EXPECT_EQ(TheVideoSet->Channels.size(), 1u);
        if (TheVideoSet->Channels.empty() || TheScreenGrid->GetCells().empty())
            return;
        EXPECT_EQ(TheVideoSet->Channels[0].FileName, name);
        auto& cell = static_cast<MediaGridPlayer&>(*TheScreenGrid->GetCells()[0].Player);
        EXPECT_TRUE(processUntil([&] { return cell.playState() != PlayState::Transitioning; }));
        EXPECT_EQ(cell.mediaPlayer().errorString(), QString());
        EXPECT_TRUE(processUntil([&] { return TheScreenGrid->GetPlayPos() > 0.2; }))
            << "grid state " << static_cast<int>(TheScreenGrid->GetState()) << " at "
            << TheScreenGrid->GetPlayPos() << ", cell " << static_cast<int>(cell.playState())
            << "\n"
            << testing::PrintToString(log());
    };

    EXPECT_TRUE(form->OpenFile(name)); // as from the command line
    plays("named");
    // Desktops send a dropped file's name percent-encoded, byte for byte.
    dropUrls(*form, {QUrl::fromEncoded("file://" +
                                       QByteArray::fromStdString(name).toPercentEncoding("/"))});
    plays("dropped percent-encoded");
    // Where the bytes are lost to the text (a desktop dialog's or a drop's name made from text),
    // the folder's one entry that reads as the text is the file.
    dropUrls(*form, {QUrl::fromLocalFile(text)});
    plays("dropped as text");
    EXPECT_TRUE(form->errors.empty());
    EXPECT_EQ(logPrefixIndex(log(), "Player cannot open"), -1);

    // A second name that reads as the same text: which one was meant cannot be told.
    writeFile(in("cam \xfe 1.wmv"), sets().bytes_b);
    dropUrls(*form, {QUrl::fromLocalFile(text)});
    ASSERT_EQ(form->errors.size(), 1u);
    EXPECT_TRUE(form->errors[0].contains("not valid UTF-8")) << form->errors[0].toStdString();
    EXPECT_EQ(TheVideoSet->Channels[0].FileName, name) << "the set shown stays";
    EXPECT_NE(logPrefixIndex(log(), "Not opening "), -1);
}

// A recording cut short when its recorder died (no index, no duration in its header) is measured
// by the data it holds, says so in the log, and plays to where that data ends.
TEST_F(OpenSetTest, ARecordingCutShortIsMeasuredFromItsDataAndPlaysToItsEnd) {
    const std::string cut = in("cut.wmv");
    writeFile(cut, sets().bytes_a.substr(0, sets().bytes_a.size() / 2));
    ASSERT_TRUE(form->OpenFile(cut));
    ASSERT_EQ(TheVideoSet->Channels.size(), 1u);
    const double duration_s = TheVideoSet->Channels[0].Duration;
    EXPECT_GT(duration_s, 1.0);
    EXPECT_LT(duration_s, 3.5); // of the whole recording's 4
    const QStringList lines = log();
    const int measured =
        logIndex(lines, QString::fromStdString("Duration of " + cut) +
                            QString::asprintf(" measured from its data: %0.2f s", duration_s));
    EXPECT_NE(measured, -1) << lines.join('\n').toStdString();
    EXPECT_EQ(logPrefixIndex(lines, "Video channel ", measured), measured + 1);
    EXPECT_EQ(form->GetPlayerDisplay()->Duration(), static_cast<int>(duration_s));
    // The one cell plays to its end, and the grid stops with it.
    ASSERT_TRUE(processUntil([&] { return TheScreenGrid->GetPlayPos() > 0.2; }));
    EXPECT_TRUE(processUntil([&] { return TheScreenGrid->GetState() == GridState::Stopped; }));
    EXPECT_NE(logIndex(log(), "All cells stopped"), -1);
}
