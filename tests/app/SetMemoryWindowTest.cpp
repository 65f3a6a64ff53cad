// Offsets, marks and a set's memory in the real main window: channels moved by their keys, a mark
// typed in, and the same set opened again from another path getting all of it back, its file
// untouched; a set forgotten comes back as new.
#include "InputAnswer.h"
#include "MarkList.h"
#include "MediaTimeText.h"
#include "OnScreenMessage.h"
#include "SceneSound.h"
#include "ScratchDisk.h"
#include "ScreenGrid.h"
#include "SetMemory.h"
#include "TPlayerDisplay.h"
#include "VideoSet.h"
#include "VideoWidget.h"
#include "WindowTestSupport.h"
#include "WmvFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>

using namespace windowtest;

namespace {

QByteArray Sha256(const std::string& path) {
    QFile file(QString::fromStdString(path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

class SetMemoryWindow : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        Show();
    }
    void Show() {
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    VideoWidget* Video(std::size_t cell) const {
        return TheScreenGrid->GetCells().at(cell).Panel->findChild<VideoWidget*>();
    }
    QString Said() const { return form->GetOnScreenMessage()->Text(); }
    std::string SetsFolder() const { return (dataFolder() + "/sets").toStdString(); }
};

TEST_F(SetMemoryWindow, ASetOpenedAgainFromAnotherPathIsAsItWasLeft) {
    // Three channels of 40 s at 5 pictures a second.
    std::vector<std::pair<std::string, std::string>> entries;
    for (int i = 1; i <= 3; ++i)
        entries.push_back({"cam" + std::to_string(i) + ".wmv", sets().bytes_long});
    const std::string zip = writeZip(in("night shift.zip"), entries);
    const QByteArray zip_hash = Sha256(zip);
    openAndPlay(*form, zip);

    // Cell 2 a frame later, then 100 ms later still, then cell 3 a frame earlier.
    QTest::keyClick(form.get(), Qt::Key_2);
    QTest::keyClick(form.get(), Qt::Key_Period, Qt::AltModifier);
    EXPECT_NEAR(TheScreenGrid->GetOffset(1), 0.2, 1e-9);
    EXPECT_EQ(Said(), "Cell 2 cam2: offset +0.200 s");
    // With Shift the key reads ">" on most keyboards.
    QTest::keyClick(form.get(), Qt::Key_Greater, Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_NEAR(TheScreenGrid->GetOffset(1), 0.3, 1e-9);
    QTest::keyClick(form.get(), Qt::Key_3);
    QTest::keyClick(form.get(), Qt::Key_Comma, Qt::AltModifier);
    EXPECT_NEAR(TheScreenGrid->GetOffset(2), -0.2, 1e-9);
    // The set's length covers every channel's shifted span: cell 2's ends 0.5 s after cell 3's.
    const double channel_s = TheVideoSet->Channels[0].Duration;
    EXPECT_NEAR(TheScreenGrid->GetDuration(), channel_s + 0.5, 1e-6);
    EXPECT_EQ(form->GetPlayerDisplay()->Duration(), static_cast<int>(channel_s + 0.5));
    QTest::keyClick(form.get(), Qt::Key_A); // hear cell 3
    QTest::keyClick(form.get(), Qt::Key_I); // names shown
    Video(2)->zoomAt(3.0, QPointF(10, 10));
    const QPointF centre = Video(2)->zoomCentre();
    QTest::keyClick(form.get(), Qt::Key_BracketRight); // 2x

    // A mark with a note, at the instant of the key.
    pauseAt(12.0);
    {
        InputAnswer answer("door opens");
        QTest::keyClick(form.get(), Qt::Key_M);
        EXPECT_TRUE(answer.Answered());
    }
    ASSERT_EQ(form->GetSetMemory()->Marks().Size(), 1u);
    EXPECT_NEAR(form->GetSetMemory()->Marks().Items()[0].time_s, 12.0, 0.21);
    EXPECT_EQ(form->GetSetMemory()->Marks().Items()[0].note, "door opens");
    EXPECT_EQ(form->GetPlayerDisplay()->Marks().size(), 1u);
    pauseAt(20.0);
    form.reset(); // closing remembers where the set stood

    // The same bytes under another name elsewhere.
    std::filesystem::create_directories(in("copy"));
    std::filesystem::copy_file(zip, in("copy/renamed.zip"));
    form = std::make_unique<TestWindow>(std::vector<std::string>{});
    Show();
    openAndPlay(*form, in("copy/renamed.zip"));
    EXPECT_NEAR(TheScreenGrid->GetOffset(0), 0.0, 1e-9);
    EXPECT_NEAR(TheScreenGrid->GetOffset(1), 0.3, 1e-9);
    EXPECT_NEAR(TheScreenGrid->GetOffset(2), -0.2, 1e-9);
    EXPECT_EQ(TheScreenGrid->GetEnlargedCell(), 2u);
    EXPECT_EQ(TheScreenGrid->GetAudibleCell(), 2u);
    EXPECT_TRUE(TheScreenGrid->GetLabelsShown());
    EXPECT_EQ(TheScreenGrid->GetSpeed(), 2.0);
    EXPECT_EQ(Video(2)->zoom(), 3.0);
    EXPECT_NEAR(Video(2)->zoomCentre().x(), centre.x(), 1e-6);
    EXPECT_NEAR(Video(2)->zoomCentre().y(), centre.y(), 1e-6);
    ASSERT_EQ(form->GetSetMemory()->Marks().Size(), 1u);
    EXPECT_EQ(form->GetSetMemory()->Marks().Items()[0].note, "door opens");
    EXPECT_EQ(form->GetPlayerDisplay()->Marks().size(), 1u);
    // It plays from the start, and offers the last position.
    EXPECT_LT(TheScreenGrid->GetPlayPos(), 5.0);
    EXPECT_EQ(Said(), "Last viewed at 0:20 \u2014 R to go there");
    QTest::keyClick(form.get(), Qt::Key_R);
    EXPECT_NEAR(TheScreenGrid->GetPlayPos(), 20.0, 0.21);
    // PgUp goes back to the mark.
    QTest::keyClick(form.get(), Qt::Key_PageUp);
    EXPECT_NEAR(TheScreenGrid->GetPlayPos(), 12.0, 0.41);

    // Forgotten, the set opens as new: nothing applied, nothing offered.
    form->GetSetMemory()->Forget();
    EXPECT_TRUE(QDir(QString::fromStdString(SetsFolder())).entryList(QDir::Files).isEmpty());
    form.reset();
    form = std::make_unique<TestWindow>(std::vector<std::string>{});
    Show();
    openAndPlay(*form, zip);
    EXPECT_EQ(TheScreenGrid->GetOffsets(), std::vector<double>(3, 0.0));
    EXPECT_EQ(TheScreenGrid->GetEnlargedCell(), std::nullopt);
    EXPECT_EQ(TheScreenGrid->GetSpeed(), 1.0);
    EXPECT_TRUE(form->GetSetMemory()->Marks().Empty());
    EXPECT_NE(Said(), "Last viewed at 0:20 \u2014 R to go there");

    EXPECT_EQ(Sha256(zip), zip_hash);
    EXPECT_EQ(Sha256(in("copy/renamed.zip")), zip_hash);
}

// On a full disk the state cannot be written: the user is told on screen, not only in the log,
// without any box or action of theirs.
TEST_F(SetMemoryWindow, AStateThatCannotBeWrittenIsSaidOnScreen) {
    const ScratchDisk disk("size=4m");
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here (" << disk.error() << ")";
    form.reset();
    qputenv("XDG_DATA_HOME", disk.path().toUtf8());
    form = std::make_unique<TestWindow>(std::vector<std::string>{});
    Show();
    writeFile(in("long.wmv"), sets().bytes_long);
    openAndPlay(*form, in("long.wmv"));
    ASSERT_TRUE(disk.Fill());
    {
        InputAnswer answer("door opens");
        QTest::keyClick(form.get(), Qt::Key_M);
        EXPECT_TRUE(answer.Answered());
    }
    EXPECT_TRUE(processUntil([&] {
        return Said().startsWith("Could not remember the set's state");
    })) << Said().toStdString();
    form.reset(); // while the disk is still there
}

// The marks exported under the set's own name: the set's file is left as it is, and the refusal
// is said on screen and in the log.
TEST_F(SetMemoryWindow, MarksAreNeverExportedOverTheSetsOwnFile) {
    writeFile(in("long.wmv"), sets().bytes_long);
    const QByteArray set_hash = Sha256(in("long.wmv"));
    openAndPlay(*form, in("long.wmv"));
    form->GetSetMemory()->Marks().Add(12.0, "door opens");
    // Each box is answered from the event loop it runs, as a person would: the marks box asks for
    // the export, the chooser is given the set's own file, and its question before replacing a
    // file is answered yes.
    bool asked = false;
    bool chosen = false;
    bool exported = false;
    const Poller answers([&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* replace = qobject_cast<QMessageBox*>(modal)) {
            replace->button(QMessageBox::Yes)->click();
            exported = true;
        } else if (auto* chooser = qobject_cast<QFileDialog*>(modal); chooser && !chosen) {
            chooser->selectFile(QString::fromStdString(in("long.wmv")));
            QMetaObject::invokeMethod(static_cast<QDialog*>(chooser), &QDialog::accept,
                                      Qt::QueuedConnection);
            chosen = true;
        } else if (modal && modal->objectName() == "MarksDialog") {
            if (exported)
                static_cast<QDialog*>(modal)->reject();
            else if (!std::exchange(asked, true))
                QMetaObject::invokeMethod(modal->findChild<QPushButton*>("ExportMarks"),
                                          &QPushButton::click, Qt::QueuedConnection);
            return exported;
        }
        return false;
    });
    QTest::keyClick(form.get(), Qt::Key_M, Qt::ControlModifier);
    ASSERT_TRUE(answers.Done());
    EXPECT_EQ(Said(), "Not writing over the set's own file");
    EXPECT_GE(logIndex(log(), "Not writing over the set's own file " +
                                  QString::fromStdString(in("long.wmv"))),
              0)
        << log().join('\n').toStdString();
    EXPECT_EQ(Sha256(in("long.wmv")), set_hash);
}

// A mark past the set's end, left there by offsets set back: going to it says so and the grid
// stays where it is, rather than going to the start.
TEST_F(SetMemoryWindow, AMarkPastTheEndIsSaidAndNotGoneTo) {
    writeFile(in("long.wmv"), sets().bytes_long);
    openAndPlay(*form, in("long.wmv"));
    form->GetSetMemory()->Marks().Add(70.0, "after the end");
    pauseAt(10.0);
    QTest::keyClick(form.get(), Qt::Key_PageDown);
    const QString said = "Mark at 0:01:10.000 lies past the end of the set (" +
                         MediaTimeText::Clock(TheScreenGrid->GetDuration()) + ")";
    EXPECT_EQ(Said(), said);
    EXPECT_GE(logIndex(log(), said), 0);
    ASSERT_TRUE(processUntil([] { return TheScreenGrid->AllShown(); }));
    EXPECT_NEAR(TheScreenGrid->GetPlayPos(), 10.0, 0.21);
}

// The offsets box sets every channel's offset; the strip's length follows.
TEST_F(SetMemoryWindow, TheOffsetsBoxSetsEveryChannel) {
    std::vector<std::pair<std::string, std::string>> entries;
    for (int i = 1; i <= 2; ++i)
        entries.push_back({"cam" + std::to_string(i) + ".wmv", sets().bytes_long});
    openAndPlay(*form, writeZip(in("two.zip"), entries));
    {
        InputAnswer answer(std::vector<double>{-1200, 3040});
        QTest::keyClick(form.get(), Qt::Key_K, Qt::ControlModifier);
        EXPECT_TRUE(answer.Answered());
    }
    EXPECT_NEAR(TheScreenGrid->GetOffset(0), -1.2, 1e-9);
    EXPECT_NEAR(TheScreenGrid->GetOffset(1), 3.04, 1e-9);
    EXPECT_EQ(Said(), "Offsets set");
    // The later channel whole, from 4.24 s on.
    const double channel_s = TheVideoSet->Channels[1].Duration;
    EXPECT_NEAR(TheScreenGrid->GetDuration(), 4.24 + channel_s, 1e-6);
    EXPECT_EQ(form->GetPlayerDisplay()->Duration(), static_cast<int>(4.24 + channel_s));
}

// Align by sound: the channels of a scene whose cameras started apart, one of them without sound,
// get offsets within a frame of the truth against the heard cell once the proposal is applied;
// the silent one is left as it was.
TEST_F(SetMemoryWindow, AlignBySoundProposesOffsetsToApply) {
    constexpr int kRate_hz = 22050;
    constexpr double kLength_s = 12.0;
    const double starts_s[] = {0.0, 0.48, -1.2, 0.0};
    std::vector<std::pair<std::string, std::string>> entries;
    for (int i = 0; i < 4; ++i) {
        fixture::WmvSpec spec;
        spec.width = 64;
        spec.height = 48;
        spec.duration_s = kLength_s;
        spec.audio = i != 3;
        spec.audio_rate_hz = kRate_hz;
        spec.audio_channels = 1;
        spec.sound = fixture::sceneSound({}, starts_s[i], kLength_s, kRate_hz, 1 + i);
        const std::string path = in("scene" + std::to_string(i) + ".wmv");
        ASSERT_EQ(fixture::writeWmv(path, spec), "");
        QFile file(QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        entries.push_back({"cam" + std::to_string(i + 1) + ".wmv", file.readAll().toStdString()});
    }
    openAndPlay(*form, writeZip(in("scene.zip"), entries));
    ASSERT_TRUE(TheScreenGrid->SetAudibleCell(1u));
    // Cell 3 stood 2 s off before: the proposal replaces it; cell 4 has no sound and keeps its.
    TheScreenGrid->SetOffsets({0.0, 0.0, 2.0, 0.7});

    bool applied = false;
    bool progress_shown = false;
    QString proposal;
    const Poller answer([&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box->objectName() != "AlignProposal")
            return false;
        proposal = box->informativeText();
        const auto* progress = form->findChild<QProgressDialog*>("AlignProgress");
        progress_shown = progress && progress->isVisible();
        for (QAbstractButton* button : box->buttons())
            if (button->text() == "Apply")
                button->click();
        return applied = true;
    });
    QTest::keyClick(form.get(), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(processUntil([&] { return applied; }, 120000));
    ASSERT_TRUE(processUntil([&] { return Said() == "Offsets aligned by sound"; }));
    // Shown later by how much later its camera started than the heard one's.
    const double expected_s[] = {-0.48, 0.0, -1.68, 0.7};
    for (unsigned cell = 0; cell < 4; ++cell)
        EXPECT_NEAR(TheScreenGrid->GetOffset(cell), expected_s[cell], 0.04) << "cell " << cell + 1;
    EXPECT_TRUE(proposal.contains("4  cam4  no sound: left as it is")) << proposal.toStdString();
    EXPECT_FALSE(progress_shown) << "the progress stood over the proposal";
}

} // namespace
