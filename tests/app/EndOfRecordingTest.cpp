// Stepping to the end of recordings of a known picture count whose sound goes on a little (less
// than half a frame) after the last picture: the steps stop at the last picture and say so, a step
// back from there shows the picture before it at once, and going to a frame past the last one is
// refused naming it.
#include "OnScreenMessage.h"
#include "RecordingFixture.h"
#include "ScreenGrid.h"
#include "TimeEntry.h"
#include "VideoWidget.h"
#include "WindowTestSupport.h"
#include "WmvFixture.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace windowtest;

namespace {

constexpr int kPictures = 1500; // 0 to 1499, a minute at 25 a second
constexpr int kLast = kPictures - 1;

struct RecordingCase {
    // Ends the generated test's name, so it must differ between the cases and hold only letters,
    // digits and underscores, as gtest demands.
    const char* label;
    const char* name;
    // Writes the recording to path and returns an empty string on success; SetUp prints anything
    // else as the failure.
    std::function<std::string(const std::string& path)> write;
};

class EndOfRecording : public WindowFixture, public testing::WithParamInterface<RecordingCase> {
protected:
    // Each test starts with the recording already playing. A failed assertion here keeps the test
    // body from running, so the tests can use the first cell unchecked.
    void SetUp() override {
        WindowFixture::SetUp();
        ShowActive();
        ASSERT_EQ(GetParam().write(in(GetParam().name)), "");
        ASSERT_TRUE(form->OpenFile(in(GetParam().name)));
        ASSERT_TRUE(processUntil([] { return TheScreenGrid->GetState() == GridState::Playing; }));
    }
    // The index drawn into the picture the main cell shows; -1 for none.
    static int ShownPicture() {
        const auto* video = TheScreenGrid->GetCells().at(0).Panel->findChild<VideoWidget*>();
        const VideoPicturePtr picture = video ? video->picture() : nullptr;
        if (!picture)
            return -1;
        // Four bytes a pixel is what the reader is told below, so the picture is converted to a
        // 32-bit format first. The copy must stay alive while its bits are read.
        const QImage image = picture->image.convertToFormat(QImage::Format_RGB32);
        return fixture::frameIndexAt(image.constBits(), static_cast<int>(image.bytesPerLine()), 4,
                                     image.width(), image.height());
    }
    // Presses the key, waits until the cells have shown their picture and returns the message on
    // screen. A wait that runs out is recorded as a failure, but the text is still returned.
    QString Step(Qt::Key key) {
        QTest::keyClick(form.get(), key);
        EXPECT_TRUE(processUntil([] { return TheScreenGrid->AllShown(); }));
        return form->GetOnScreenMessage()->Text();
    }
};

TEST_P(EndOfRecording, StepsStopAtTheLastPictureAndSaySo) {
    // Playback would move the position between the steps, so it is stopped first.
    TheScreenGrid->Pause();
    const double first_s = TheScreenGrid->GetFirstPicture(TheScreenGrid->GetCountedCell());
    // Picture 1497 of 0 to 1499, 59.88 s after the first picture: the two steps that follow reach
    // 1498 and 1499.
    TheScreenGrid->SetPlayPos(first_s + (kLast - 2) / 25.0);
    ASSERT_TRUE(processUntil([] { return TheScreenGrid->AllShown(); }));
    EXPECT_TRUE(Step(Qt::Key_Period).endsWith(QString("frame %1").arg(kLast - 1)));
    const QString last = Step(Qt::Key_Period);
    EXPECT_TRUE(last.endsWith(QString("frame %1").arg(kLast))) << last.toStdString();
    // The message only claims a frame number; this reads the one drawn into the picture itself.
    EXPECT_TRUE(processUntil([] { return ShownPicture() == kLast; })) << ShownPicture();
    const double at_last_s = TheScreenGrid->GetPlayPos();
    // The second press shows that a refused step can be repeated: the same text, with the ending
    // added once, and the position unmoved.
    for (int press = 0; press < 2; ++press)
        EXPECT_EQ(Step(Qt::Key_Period), last + " \u00b7 the last picture");
    EXPECT_DOUBLE_EQ(TheScreenGrid->GetPlayPos(), at_last_s);
    // One step back is one picture back.
    EXPECT_TRUE(Step(Qt::Key_Comma).endsWith(QString("frame %1").arg(kLast - 1)));
    // Had the refused presses been counted as steps, one step back would not reach 1498.
    EXPECT_TRUE(processUntil([] { return ShownPicture() == kLast - 1; })) << ShownPicture();
}

TEST_P(EndOfRecording, GoingToAFramePastTheLastPictureIsRefusedNamingIt) {
    QStringList errors;
    bool answered = false;
    // In place before Ctrl+G is pressed, so that it can answer the box even if the key press does
    // not return while the box is open.
    const Poller answer([&] {
        auto* entry = QApplication::activeModalWidget()
                          ? QApplication::activeModalWidget()->findChild<QLineEdit*>("TimeEntry")
                          : nullptr;
        if (!entry)
            return false;
        // The refused 1500 has to come first: it leaves the box open for another try, while 1499
        // is accepted and closes it.
        for (const int frame : {kPictures, kLast}) {
            entry->setText(QString("#%1").arg(frame));
            QTest::keyClick(entry, Qt::Key_Return);
            const QWidget* box = entry->parentWidget();
            const auto* error = box->findChild<QLabel*>("TimeError");
            // An empty string stands for no error on view, whether the box has closed or only the
            // label is hidden.
            errors.push_back(box->isVisible() && error->isVisibleTo(box) ? error->text() : "");
        }
        // The assignment is meant: it ends both the polling and the wait below.
        return answered = true;
    });
    QTest::keyClick(form.get(), Qt::Key_G, Qt::ControlModifier);
    ASSERT_TRUE(processUntil([&] { return answered; }));
    EXPECT_EQ(
        errors,
        QStringList(
            {QString("Past the end: the counted cell's last picture is #%1").arg(kLast), ""}));
    // The accepted 1499 sets the position, 59.96 s after the first picture.
    EXPECT_NEAR(TheScreenGrid->GetPlayPos(),
                TheScreenGrid->GetFirstPicture(TheScreenGrid->GetCountedCell()) + kLast / 25.0,
                1e-6);
}

INSTANTIATE_TEST_SUITE_P(Recordings, EndOfRecording,
                         testing::Values(RecordingCase{"WmvWithSound", "cam.wmv",
                                                       [](const std::string& path) {
                                                           fixture::WmvSpec spec;
                                                           spec.width = 160;
                                                           spec.height = 120;
                                                           spec.duration_s = kPictures / 25.0;
                                                           return fixture::writeWmv(path, spec);
                                                       }},
                                         RecordingCase{"Mp4WithSound", "cam.mp4",
                                                       [](const std::string& path) {
                                                           fixture::RecordingSpec spec;
                                                           spec.width = 160;
                                                           spec.height = 120;
                                                           spec.frames = kPictures;
                                                           // With B-frames the pictures are stored in another
                                                           // order than they are shown, so the last one stored
                                                           // need not be the last one shown.
                                                           spec.b_frames = 2;
                                                           spec.audio = true;
                                                           return fixture::writeRecording(path,
                                                                                          spec);
                                                       }}),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
