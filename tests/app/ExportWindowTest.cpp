// The range and its export in the real main window: in and out points set by their keys, shown on
// the position bar and remembered with the set; a set with offsets exported through the export
// box with progress, its .zip opened again as a set showing at every moment of the range the
// pictures the original showed then, the set's own file untouched; a cancel and a full disk
// leaving nothing.
#include "ExportDialog.h"
#include "InputAnswer.h"
#include "OnScreenMessage.h"
#include "ScratchDisk.h"
#include "ScreenGrid.h"
#include "SetMemory.h"
#include "TPlayerDisplay.h"
#include "VideoSet.h"
#include "VideoWidget.h"
#include "WindowTestSupport.h"
#include "WmvFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <cmath>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace windowtest;

namespace {

constexpr double kRecording_s = 6.0;

QByteArray Sha256(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
}

std::string ReadAll(const std::string& path) {
    QFile file(QString::fromStdString(path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll().toStdString();
}

// Every entry of folder, hidden ones too.
QStringList EntriesOf(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

// Answers the export box as soon as it opens: fill chooses, then it is accepted.
std::unique_ptr<Poller> AnswerExport(std::function<void(ExportDialog&)> fill) {
    return std::make_unique<Poller>([fill = std::move(fill)] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<ExportDialog*>(widget); dialog && dialog->isVisible()) {
                fill(*dialog);
                dialog->accept();
                return true;
            }
        return false;
    });
}

void Choose(ExportDialog& dialog, const QString& folder, bool zip, bool processed = false) {
    dialog.findChild<QLineEdit*>("ExportFolder")->setText(folder);
    dialog.findChild<QCheckBox*>("ExportZip")->setChecked(zip);
    dialog.findChild<QCheckBox*>("ProcessedCopy")->setChecked(processed);
}

class ExportWindow : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        ShowActive();
    }

    // Three numbered channels of 6 s, a key frame every 10 pictures, in a .zip.
    std::string WriteSet() {
        std::vector<std::pair<std::string, std::string>> entries;
        for (int i = 1; i <= 3; ++i) {
            fixture::WmvSpec spec;
            spec.width = 176;
            spec.height = 144;
            spec.duration_s = kRecording_s;
            spec.keyframe_interval_frames = 10;
            spec.audio = false;
            const std::string path = in("cam" + std::to_string(i) + ".wmv");
            EXPECT_EQ(fixture::writeWmv(path, spec), "");
            entries.push_back({"cam" + std::to_string(i) + ".wmv", ReadAll(path)});
        }
        return writeZip(in("night shift.zip"), entries);
    }
    // The number of the picture each cell shows; -1 for none.
    std::vector<int> Frames() const {
        std::vector<int> frames;
        for (const ScreenCell& cell : TheScreenGrid->GetCells()) {
            const VideoPicturePtr picture = cell.Panel->findChild<VideoWidget*>()->picture();
            frames.push_back(picture ? frameIndexOf(picture->image) : -1);
        }
        return frames;
    }
    // Waits until the cells show these pictures; says what they show when they do not.
    testing::AssertionResult Shows(const std::vector<int>& frames) const {
        if (processUntil([&] { return Frames() == frames; }, 5000))
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << "the cells show " << testing::PrintToString(Frames())
                                           << ", not " << testing::PrintToString(frames);
    }
    void Offsets(std::vector<double> offsets_ms) {
        InputAnswer answer(std::move(offsets_ms));
        QTest::keyClick(form.get(), Qt::Key_K, Qt::ControlModifier);
        ASSERT_TRUE(answer.Answered());
    }
    void SetEnd(double at_s, Qt::Key key) {
        pauseAt(at_s);
        Key(key, Qt::ShiftModifier);
    }
    // A key pressed in the window, active again after a box: its shortcuts are the window's.
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers) {
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        QTest::keyClick(form.get(), key, modifiers);
    }
    // Exports through Ctrl+E and the box, waiting for what is said at the end.
    QString Export(const std::function<void(ExportDialog&)>& fill) {
        const auto answer = AnswerExport(fill);
        const QString before = Said();
        Key(Qt::Key_E, Qt::ControlModifier);
        EXPECT_TRUE(answer->Done());
        EXPECT_TRUE(processUntil(
            [&] {
                return !form->findChild<QProgressDialog*>("ExportProgress") && Said() != before;
            },
            60000));
        return Said();
    }
    const InOut& Range() const { return form->GetSetMemory()->Range(); }
    QString Said() const { return form->GetOnScreenMessage()->Text(); }
};

TEST_F(ExportWindow, InAndOutPointsAreSetShownGoneToAndRemembered) {
    const std::string zip = WriteSet();
    openAndPlay(*form, zip);
    TPlayerDisplay& bar = *form->GetPlayerDisplay();
    EXPECT_EQ(bar.RangeIn(), std::nullopt);
    EXPECT_EQ(Said(), QString());
    SetEnd(1.5, Qt::Key_I);
    ASSERT_TRUE(Range().in_s);
    EXPECT_NEAR(*Range().in_s, 1.5, 0.05);
    EXPECT_EQ(Said(), "In point at 0:00:01.500");
    SetEnd(4.0, Qt::Key_O);
    ASSERT_TRUE(Range().out_s);
    EXPECT_NEAR(*Range().out_s, 4.0, 0.05);
    EXPECT_EQ(bar.RangeIn(), Range().in_s);
    EXPECT_EQ(bar.RangeOut(), Range().out_s);

    QTest::keyClick(form.get(), Qt::Key_I, Qt::AltModifier);
    EXPECT_NEAR(TheScreenGrid->GetPlayPos(), 1.5, 0.05);
    EXPECT_EQ(Said(), "In point \u2192 0:00:01.500");
    QTest::keyClick(form.get(), Qt::Key_O, Qt::AltModifier);
    EXPECT_NEAR(TheScreenGrid->GetPlayPos(), 4.0, 0.05);
    // The names are not shown or hidden by Shift+I: that is I alone.
    const bool labels = TheScreenGrid->GetLabelsShown();
    SetEnd(1.5, Qt::Key_I);
    EXPECT_EQ(TheScreenGrid->GetLabelsShown(), labels);

    // An in point after the out point clears it.
    SetEnd(5.0, Qt::Key_I);
    EXPECT_EQ(Range().out_s, std::nullopt);
    EXPECT_EQ(Said(), "In point at 0:00:05.000 (the out point before it is cleared)");

    // From the marks around the moment.
    form->GetSetMemory()->Marks().Add(0.5, "gate");
    form->GetSetMemory()->Marks().Add(2.0, "door");
    form->GetSetMemory()->Marks().Add(4.5, "car");
    pauseAt(3.0);
    QTest::keyClick(form.get(), Qt::Key_M, Qt::ShiftModifier);
    EXPECT_EQ(Range(), (InOut{2.0, 4.5}));
    EXPECT_EQ(Said(), "In and out at the marks: 0:00:02.000 to 0:00:04.500");
    EXPECT_EQ(bar.RangeIn(), 2.0);
    form.reset();

    // The same set opened again has its range back, on the bar too.
    form = std::make_unique<TestWindow>(std::vector<std::string>{});
    form->show();
    openAndPlay(*form, zip);
    EXPECT_EQ(Range(), (InOut{2.0, 4.5}));
    EXPECT_EQ(form->GetPlayerDisplay()->RangeOut(), 4.5);
    const int entry = logIndex(log(), "In and out at the marks: 0:00:02.000 to 0:00:04.500");
    EXPECT_GE(entry, 0);
}

TEST_F(ExportWindow, AnExportOpensAgainShowingTheSamePicturesAtTheSameMoments) {
    const std::string zip = WriteSet();
    const QByteArray zip_hash = Sha256(QString::fromStdString(zip));
    openAndPlay(*form, zip);
    Offsets({0, 300, -200});
    // The in point on a key frame of the first channel: it has no lead-in, and is the one whose
    // first picture the export shows at the in point.
    SetEnd(1.4, Qt::Key_I);
    SetEnd(3.1, Qt::Key_O);
    const double in_s = *Range().in_s;
    const double out_s = *Range().out_s;
    form->GetSetMemory()->Marks().Add(2.0, "door");
    form->GetSetMemory()->Marks().Add(5.0, "after the range");

    // What the original shows at moments of the range: each cell the picture starting at or
    // before its own time there.
    const std::vector<double> moments{0.0, 0.02, 0.25, 0.9, 1.37, out_s - in_s - 0.02};
    std::vector<std::vector<int>> original;
    for (const double moment : moments) {
        std::vector<int> frames;
        for (std::size_t cell = 0; cell < 3; ++cell)
            frames.push_back(static_cast<int>(
                std::floor((in_s + moment - TheScreenGrid->GetGridOffsets().start(cell) -
                            TheVideoSet->Channels[cell].FirstPicture_s) *
                               25.0 +
                           1e-6)));
        pauseAt(in_s + moment);
        EXPECT_TRUE(Shows(frames)) << "the original at " << moment << " s into the range";
        original.push_back(frames);
    }
    EXPECT_NE(original[0][0], original[0][1]) << "the channels are offset";

    const QString folder = dir.filePath("out/evidence");
    const QString said = Export([&](ExportDialog& box) { Choose(box, folder, true); });
    EXPECT_EQ(said, "Exported 3 channels to evidence and its .zip");
    EXPECT_GE(logIndex(log(), "Exported 3 channels to " + folder + " and " + folder + ".zip"), 0);
    EXPECT_EQ(Sha256(QString::fromStdString(zip)), zip_hash);
    EXPECT_EQ(EntriesOf(dir.filePath("out")), (QStringList{"evidence", "evidence.zip"}));
    const QJsonObject manifest = QJsonDocument::fromJson([&] {
                                     QFile file(folder + "/manifest.json");
                                     EXPECT_TRUE(file.open(QIODevice::ReadOnly));
                                     return file.readAll();
                                 }())
                                     .object();
    ASSERT_EQ(manifest["channels"].toArray().size(), 3);
    for (const QJsonValue& channel : manifest["channels"].toArray())
        for (const QJsonValue& file : channel["files"].toArray())
            EXPECT_EQ(Sha256(folder + '/' + file["file"].toString()),
                      file["sha256"].toString().toLatin1());

    // The .zip opened as a set: its range, the mark inside it, and at each moment of the range
    // the pictures the original showed.
    openAndPlay(*form, (folder + ".zip").toStdString());
    ASSERT_EQ(TheScreenGrid->GetCells().size(), 3u);
    ASSERT_TRUE(Range().in_s && Range().out_s);
    const double export_in_s = *Range().in_s;
    EXPECT_NEAR(*Range().out_s - export_in_s, out_s - in_s, 1e-3);
    ASSERT_EQ(form->GetSetMemory()->Marks().Size(), 1u);
    EXPECT_EQ(form->GetSetMemory()->Marks().Items()[0].note, "door");
    EXPECT_NEAR(form->GetSetMemory()->Marks().Items()[0].time_s - export_in_s, 2.0 - in_s, 1e-3);
    for (std::size_t i = 0; i < moments.size(); ++i) {
        pauseAt(export_in_s + moments[i]);
        EXPECT_TRUE(Shows(original[i])) << "the export at " << moments[i] << " s into the range";
    }
    // Go to in lands on the range's start.
    Key(Qt::Key_I, Qt::AltModifier);
    EXPECT_NEAR(TheScreenGrid->GetPlayPos(), export_in_s, 0.05);
}

TEST_F(ExportWindow, ACancelledExportLeavesNothing) {
    openAndPlay(*form, WriteSet());
    SetEnd(0.5, Qt::Key_I);
    SetEnd(5.0, Qt::Key_O);
    // The last channel's copy in the temporary folder becomes a FIFO, which the export reading it
    // waits on until the progress box is cancelled (shown once there is progress to show): it
    // cannot finish first.
    const std::string copy = TheVideoSet->Channels.at(2).FileName;
    ASSERT_EQ(::unlink(copy.c_str()), 0);
    ASSERT_EQ(::mkfifo(copy.c_str(), 0600), 0);
    bool cancelled = false;
    Poller cancel([&] {
        auto* progress = form->findChild<QProgressDialog*>("ExportProgress");
        if (!cancelled && progress) {
            progress->findChild<QPushButton*>()->click();
            cancelled = true;
        }
        // Once cancelled, whatever waits on the FIFO finds its end.
        if (cancelled)
            if (const int fd = ::open(copy.c_str(), O_WRONLY | O_NONBLOCK); fd >= 0)
                ::close(fd);
        return cancelled && !progress;
    });
    const QString out = dir.filePath("out");
    ASSERT_TRUE(QDir().mkpath(out));
    std::vector<BoxSeen> seen;
    const auto boxes = answerBoxes(seen);
    const QString said = Export([&](ExportDialog& box) { Choose(box, out + "/evidence", true); });
    for (const BoxSeen& box : seen)
        ADD_FAILURE() << "a box says " << box.text.toStdString();
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(said, "Export cancelled");
    EXPECT_GE(logIndex(log(), "Export cancelled"), 0);
    EXPECT_EQ(EntriesOf(out), QStringList());
}

TEST_F(ExportWindow, AFullDiskIsSaidWithItsFiguresAndLeavesNothing) {
    ScratchDisk disk("size=256k");
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here (" << disk.error() << ")";
    const std::string zip = WriteSet();
    openAndPlay(*form, zip);
    SetEnd(0.0, Qt::Key_I);
    SetEnd(5.0, Qt::Key_O);
    std::vector<BoxSeen> seen;
    const auto boxes = answerBoxes(seen);
    const QString said =
        Export([&](ExportDialog& box) { Choose(box, disk.path() + "/evidence", false); });
    EXPECT_EQ(said, "Export failed");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(
        QRegularExpression("^Not enough space to export night shift: [0-9]+ MB needed, 0 MB "
                           "free$")
            .match(seen[0].text)
            .hasMatch())
        << seen[0].text.toStdString();
    EXPECT_GE(logIndex(log(), "Export failed: " + seen[0].text), 0);
    EXPECT_EQ(EntriesOf(disk.path()), QStringList());
}

TEST_F(ExportWindow, WithoutARangeThereIsNothingToExport) {
    openAndPlay(*form, WriteSet());
    QTest::keyClick(form.get(), Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(Said(), "Set an in point (Shift+I) and an out point (Shift+O) after it first");
    EXPECT_EQ(form->findChild<ExportDialog*>(), nullptr);
}

} // namespace
