// Sets of recordings opened where they lie, in the real main window: a folder (opened, dropped,
// chosen, named at start), several files (named at start), what is remembered of them and that
// they are never written; and a refused open, which leaves the set on show playing.
#include "GatedEdit.h"
#include "QtPrinters.h"
#include "RecordingFixture.h"
#include "ScreenGrid.h"
#include "SetIdentity.h"
#include "SetLoader.h"
#include "VideoSet.h"
#include "WindowTestSupport.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QProgressDialog>
#include <QTest>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace windowtest;

namespace {

// Every file under a folder with what it holds, to tell that nothing was written there.
std::map<std::string, QByteArray> Contents(const std::string& folder) {
    std::map<std::string, QByteArray> contents;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        QFile file(QString::fromStdString(entry.path().string()));
        QByteArray hash = "folder";
        if (entry.is_regular_file() && file.open(QIODevice::ReadOnly))
            hash = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
        contents[fs::relative(entry.path(), folder).string()] = hash;
    }
    return contents;
}

class LooseSetTest : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        ShowActive();
    }

    // A camera card: an MP4 of today's recorders, a WMV, a note and a folder of other days.
    std::string Card(const std::string& name) {
        const std::string folder = in(name);
        fs::create_directories(folder + "/older");
        fixture::RecordingSpec mp4;
        mp4.encoder = fixture::hasEncoder("libx264") ? "libx264" : "mpeg4";
        mp4.b_frames = 2;
        EXPECT_EQ(fixture::writeRecording(folder + "/cam10.mp4", mp4), "");
        writeFile(folder + "/cam2.wmv", sets().bytes_a);
        writeFile(folder + "/notes.txt", "north door");
        writeFile(folder + "/older/cam1.wmv", sets().bytes_b);
        return folder;
    }
    std::vector<std::string> ChannelFiles() const {
        std::vector<std::string> files;
        for (const VideoChannel& channel : TheVideoSet->Channels)
            files.push_back(channel.FileName);
        return files;
    }
    void ExpectPlaying() const {
        EXPECT_TRUE(processUntil([] { return TheScreenGrid->GetState() == GridState::Playing; }));
    }
};

// A folder opens its recordings, in name order, as one set named by the folder, from every way
// of naming it; its files are read where they lie and nothing is written among them.
TEST_F(LooseSetTest, AFolderOpensAsOneSetFromEveryWay) {
    const std::string card = Card("card 7");
    const auto before = Contents(card);
    const std::vector<std::string> expected = {card + "/cam2.wmv", card + "/cam10.mp4"};

    ASSERT_TRUE(form->OpenFolder(card));
    EXPECT_EQ(form->windowTitle(), "card 7 - Tessarline");
    EXPECT_EQ(ChannelFiles(), expected);
    EXPECT_EQ(TheScreenGrid->GetCells().size(), 2u);
    EXPECT_TRUE(TheVideoSet->GetExtractedFiles().empty());
    ExpectPlaying();
    EXPECT_TRUE(form->errors.empty());

    // Dropped, as a file manager hands a folder over: only the first item counts.
    writeFile(in("cam.wmv"), sets().bytes_b);
    ASSERT_TRUE(form->OpenFile(in("cam.wmv")));
    dropUrls(*form, {QUrl::fromLocalFile(QString::fromStdString(card + "/")),
                     QUrl::fromLocalFile(QString::fromStdString(in("cam.wmv")))});
    EXPECT_EQ(form->windowTitle(), "card 7 - Tessarline");
    EXPECT_EQ(ChannelFiles(), expected);

    // Chosen with the folder command's key.
    ASSERT_TRUE(form->OpenFile(in("cam.wmv")));
    Poller chooser([&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != "OpenFolderDialog")
            return false;
        EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
        dialog->setDirectory(QString::fromStdString(in("")));
        dialog->findChild<QLineEdit*>("fileNameEdit")->setText("card 7");
        static_cast<QDialog*>(dialog)->accept();
        return true;
    });
    QTest::keyClick(form.get(), Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(chooser.Done());
    EXPECT_EQ(form->windowTitle(), "card 7 - Tessarline");
    EXPECT_EQ(ChannelFiles(), expected);
    EXPECT_TRUE(form->errors.empty());

    form.reset();
    EXPECT_EQ(Contents(card), before);
}

struct StartCase {
    const char* label;
    std::vector<std::string> arguments; // "$card", "$a", "$b" stand for the fixture's files
    const char* caption;                // empty: nothing opens
    std::size_t channels;
};

class StartOpenTest : public LooseSetTest, public testing::WithParamInterface<StartCase> {};

// The command line names a folder, a file or several files as one set; the last name still wins.
TEST_P(StartOpenTest, TheCommandLineNamesWhatOpens) {
    const std::string card = Card("card 7");
    writeFile(in("a.wmv"), sets().bytes_a);
    writeFile(in("b.asf"), sets().bytes_b);
    std::vector<std::string> arguments;
    for (const std::string& argument : GetParam().arguments)
        arguments.push_back(argument == "$card" ? card
                            : argument == "$a"  ? in("a.wmv")
                            : argument == "$b"  ? in("b.asf")
                                                : argument);
    form.reset();
    form = std::make_unique<TestWindow>(arguments);
    ASSERT_TRUE(
        processUntil([&] { return !form->findChild<QTimer*>("StartupTimer")->isActive(); }));
    EXPECT_TRUE(form->errors.empty()) << form->errors.front().toStdString();
    EXPECT_EQ(form->windowTitle(), std::string(GetParam().caption).empty()
                                       ? QString("Tessarline")
                                       : QString(GetParam().caption) + " - Tessarline");
    EXPECT_EQ(TheVideoSet->Channels.size(), GetParam().channels);
}

INSTANTIATE_TEST_SUITE_P(
    Window, StartOpenTest,
    testing::Values(StartCase{"Folder", {"$card"}, "card 7", 2},
                    StartCase{"LastNameWins", {"$card", "$a"}, "a.wmv", 1},
                    StartCase{"FolderLast", {"$a", "", "$card"}, "card 7", 2},
                    StartCase{"Set", {"--set", "$b", "$a"}, "b.asf +1", 2},
                    StartCase{"SetAfterAFile", {"$card", "--set", "$a", "", "$b"}, "a.wmv +1", 2},
                    StartCase{"SetOfOne", {"--set", "$a"}, "a.wmv", 1},
                    StartCase{"SetOfNone", {"$a", "--set"}, "", 0},
                    StartCase{"AfterDoubleDash", {"--", "$b"}, "b.asf", 1}),
    [](const auto& info) { return std::string(info.param.label); });

// What is remembered of a set of recordings follows their content and order: the same files
// named one by one are the set opened as a folder.
TEST_F(LooseSetTest, ASetOfRecordingsIsRememberedByItsFiles) {
    const std::string card = Card("card 7");
    ASSERT_TRUE(form->OpenFolder(card));
    ExpectPlaying();
    TheScreenGrid->SetSpeed(2.0);
    const QStringList files = {QString::fromStdString(card + "/cam2.wmv"),
                               QString::fromStdString(card + "/cam10.mp4")};
    const SetIdentity::Result identity = SetIdentity::OfFiles(files);
    ASSERT_TRUE(identity.error.isEmpty());
    writeFile(in("cam.wmv"), sets().bytes_b);
    ASSERT_TRUE(form->OpenFile(in("cam.wmv"))); // leaving the set remembers it
    EXPECT_TRUE(QFile::exists(dataFolder() + "/sets/" + identity.identity + ".json"));

    ASSERT_TRUE(form->OpenFiles({card + "/cam2.wmv", card + "/cam10.mp4"}));
    EXPECT_EQ(form->windowTitle(), "cam2.wmv +1 - Tessarline");
    EXPECT_EQ(TheScreenGrid->GetSpeed(), 2.0);
    ASSERT_TRUE(form->OpenFiles({card + "/cam10.mp4", card + "/cam2.wmv"}));
    EXPECT_EQ(TheScreenGrid->GetSpeed(), 1.0) << "in another order, another set";
}

// While a set of recordings is read the set on show plays on; the progress says how much is read,
// and a cancel leaves the set on show as it was.
TEST_F(LooseSetTest, TheSetOnShowPlaysWhileTheNextIsRead) {
    const std::string card = Card("card 7");
    const std::string zip =
        writeZip(in("day 1.zip"), {{"cam1.wmv", sets().bytes_a}, {"cam2.wmv", sets().bytes_b}});
    ASSERT_TRUE(form->OpenFile(zip));
    ExpectPlaying();
    GatedEdit gated;
    TheVideoSet->SetVideoEdit(&gated);
    form->GetLoader()->SetDialogDelay(0);
    QString label;
    std::size_t cells_meanwhile = 0;
    GridState state_meanwhile = GridState::Stopped;
    Poller watcher([&] {
        auto* dialog = form->findChild<QProgressDialog*>("LoadProgress");
        if (!gated.waiting || !dialog || !dialog->isVisible())
            return false;
        label = dialog->labelText();
        cells_meanwhile = TheScreenGrid->GetCells().size();
        state_meanwhile = TheScreenGrid->GetState();
        form->GetLoader()->Cancel();
        gated.Open();
        return true;
    });
    EXPECT_FALSE(form->OpenFolder(card));
    ASSERT_TRUE(watcher.Done());
    EXPECT_TRUE(label.startsWith("Opening card 7")) << label.toStdString();
    EXPECT_FALSE(label.contains("unpack") || label.contains("extract")) << label.toStdString();
    EXPECT_EQ(cells_meanwhile, 2u);
    EXPECT_EQ(state_meanwhile, GridState::Playing);
    EXPECT_TRUE(form->errors.empty());
    EXPECT_EQ(form->windowTitle(), "day 1.zip - Tessarline");
    EXPECT_EQ(TheVideoSet->Channels.size(), 2u);
    EXPECT_EQ(TheScreenGrid->GetCells().size(), 2u);
    EXPECT_EQ(TheScreenGrid->GetState(), GridState::Playing);
}

struct RefusedCase {
    const char* label;
    // Makes what is opened in folder and opens it.
    std::function<bool(TestWindow&, const std::string& folder)> open;
    const char* first_line; // the message's first line
    const char* named;      // what the message names
    bool says_supported;    // it lists what the viewer opens
};

class RefusedOpenTest : public LooseSetTest, public testing::WithParamInterface<RefusedCase> {};

// A file or set that cannot be shown is refused with a message that names it (and, for a name the
// viewer does not take, says what it does take), while the set on show plays on as it was.
TEST_P(RefusedOpenTest, TheSetOnShowPlaysOn) {
    const RefusedCase& c = GetParam();
    const std::string zip =
        writeZip(in("day 1.zip"), {{"cam1.wmv", sets().bytes_a}, {"cam2.wmv", sets().bytes_b}});
    ASSERT_TRUE(form->OpenFile(zip));
    ExpectPlaying();
    const std::vector<std::string> extracted = TheVideoSet->GetExtractedFiles();
    fs::create_directories(in("other"));

    EXPECT_FALSE(c.open(*form, in("other")));
    ASSERT_EQ(form->errors.size(), 1u);
    const QString said = form->errors[0];
    EXPECT_EQ(said.section('\n', 0, 0), c.first_line) << said.toStdString();
    EXPECT_TRUE(said.section('\n', 1).contains(c.named)) << said.toStdString();
    EXPECT_EQ(said.contains(".zip") && said.contains(".mp4") && said.contains(".mkv"),
              c.says_supported)
        << said.toStdString();

    EXPECT_EQ(form->windowTitle(), "day 1.zip - Tessarline");
    ASSERT_EQ(TheVideoSet->Channels.size(), 2u);
    EXPECT_EQ(TheVideoSet->GetExtractedFiles(), extracted);
    for (const std::string& file : extracted)
        EXPECT_TRUE(fs::exists(file)) << file;
    EXPECT_EQ(TheScreenGrid->GetCells().size(), 2u);
    EXPECT_EQ(TheScreenGrid->GetState(), GridState::Playing);
    const double before_s = TheScreenGrid->GetPlayPos();
    EXPECT_TRUE(processUntil([&] { return TheScreenGrid->GetPlayPos() > before_s + 0.2; }));
}

bool OpenNamed(TestWindow& window, const std::string& path, const std::string& bytes) {
    writeFile(path, bytes);
    return window.OpenFile(path);
}

INSTANTIATE_TEST_SUITE_P(
    Window, RefusedOpenTest,
    testing::Values(
        RefusedCase{"TextFile",
                    [](TestWindow& w, const std::string& f) {
                        return OpenNamed(w, f + "/notes.txt", "words");
                    },
                    "Unsupported video file format", "notes.txt", true},
        RefusedCase{"FlashVideo",
                    [](TestWindow& w, const std::string& f) {
                        return OpenNamed(w, f + "/clip.flv", sets().bytes_a);
                    },
                    "Unsupported video file format", "clip.flv", true},
        RefusedCase{"NoExtension",
                    [](TestWindow& w, const std::string& f) {
                        return OpenNamed(w, f + "/recording", sets().bytes_a);
                    },
                    "Unsupported video file format", "recording", true},
        RefusedCase{"BrokenMp4",
                    [](TestWindow& w, const std::string& f) {
                        return OpenNamed(w, f + "/cam.mp4", "not a video at all");
                    },
                    "Could not open file", "cam.mp4", false},
        RefusedCase{"BrokenZip",
                    [](TestWindow& w, const std::string& f) {
                        return OpenNamed(w, f + "/day 2.zip", "PK not an archive");
                    },
                    "Could not open file", "day 2.zip", false},
        RefusedCase{"ZipWithoutVideo",
                    [](TestWindow& w, const std::string& f) {
                        return w.OpenFile(writeZip(f + "/papers.zip", {{"readme.txt", "words"}}));
                    },
                    "papers.zip holds no video channel", "Supported", true},
        RefusedCase{"EmptyFolder",
                    [](TestWindow& w, const std::string& f) { return w.OpenFolder(f); },
                    "other holds no video channel", "Supported", true},
        RefusedCase{"FolderOfBrokenRecordings",
                    [](TestWindow& w, const std::string& f) {
                        writeFile(f + "/cam1.mp4", "junk");
                        writeFile(f + "/cam2.mkv", "junk");
                        return w.OpenFolder(f);
                    },
                    "Could not open file", "other", false},
        RefusedCase{"FilesNoneAVideo",
                    [](TestWindow& w, const std::string& f) {
                        writeFile(f + "/a.txt", "a");
                        writeFile(f + "/b.zip", "b");
                        return w.OpenFiles({f + "/a.txt", f + "/b.zip"});
                    },
                    "Unsupported video file format", "a.txt +1", true},
        RefusedCase{"FilesOneMissing",
                    [](TestWindow& w, const std::string& f) {
                        writeFile(f + "/a.wmv", sets().bytes_a);
                        return w.OpenFiles({f + "/a.wmv", f + "/gone.mp4"});
                    },
                    "File does not exist", "gone.mp4", false}),
    [](const auto& info) { return std::string(info.param.label); });

} // namespace
