// Where the channels move, in the real main window, on a set of still channels with a block that
// moves in known stretches: the lanes show them, the keys go to them on every cell, a region that
// leaves the block out finds nothing, offsets shift the lanes, a set seen before is drawn from
// what was kept, and the previews show what the grid shows after a click there without moving it.
#include "ActivityScan.h"
#include "ActivityTimeline.h"
#include "CommandRouter.h"
#include "MovingBlockSet.h"
#include "OnScreenMessage.h"
#include "PreviewPopup.h"
#include "RegionOverlay.h"
#include "ScreenGrid.h"
#include "SetMemory.h"
#include "TPlayerDisplay.h"
#include "VideoWidget.h"
#include "WindowTestSupport.h"

#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>

using namespace windowtest;
using fixture::Motion;

namespace {

// Four channels of 40 s; the block moves in the second and the third only.
const std::vector<std::vector<Motion>> kTruth = {{}, {{12.0, 16.0}}, {{25.0, 29.0}}, {}};
constexpr int kDuration_s = 40;
// Found activity starts and ends within this of the truth.
constexpr double kNear_s = 1.0;

// The set's channels, written once for the test program.
const std::vector<std::pair<std::string, std::string>>& Channels() {
    static const auto channels = [] {
        std::vector<std::pair<std::string, std::string>> written;
        const QString folder = QDir::temp().filePath(QString("moving-%1").arg(getpid()));
        QDir().mkpath(folder);
        fixture::WmvSpec spec = fixture::movingBlockSpec();
        spec.duration_s = kDuration_s;
        for (std::size_t c = 0; c < kTruth.size(); ++c) {
            const std::string path =
                QDir(folder).filePath(QString("cam%1.wmv").arg(c + 1)).toStdString();
            EXPECT_EQ(fixture::writeMovingBlock(path, kTruth[c], spec), "");
            QFile file(QString::fromStdString(path));
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            written.emplace_back(QString("cam%1.wmv").arg(c + 1).toStdString(),
                                 file.readAll().toStdString());
        }
        QDir(folder).removeRecursively();
        return written;
    }();
    return channels;
}

bool Inside(const std::vector<Motion>& motions, double t_s) {
    for (const Motion& motion : motions)
        if (t_s > motion.start_s + kNear_s && t_s < motion.end_s - kNear_s)
            return true;
    return false;
}

bool Outside(const std::vector<Motion>& motions, double t_s) {
    for (const Motion& motion : motions)
        if (t_s > motion.start_s - kNear_s && t_s < motion.end_s + kNear_s)
            return false;
    return true;
}

// Where the block is across a picture: the mean x of its bright pixels, as a share of the width.
double BlockAt(const QImage& image) {
    double sum = 0.0;
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) > 200) {
                sum += x;
                ++count;
            }
    return count > 0 ? sum / count / image.width() : -1.0;
}

class ActivityWindow : public WindowFixture {
protected:
    void SetUp() override {
        Channels();
        WindowFixture::SetUp();
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    ActivityTimeline* Timeline() const {
        return form->findChild<ActivityTimeline*>("ActivityTimeline");
    }
    const PreviewPopup* Popup() const { return form->findChild<PreviewPopup*>("ActivityPreview"); }
    VideoWidget* Video(std::size_t cell) const {
        return TheScreenGrid->GetCells().at(cell).Panel->findChild<VideoWidget*>();
    }
    QString Said() const { return form->GetOnScreenMessage()->Text(); }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(form.get(), key, modifiers);
    }
    const ActivityScan* Scan() const { return form->findChild<ActivityScan*>("ActivityScan"); }
    // Opens the set and waits for its activity, measured or read from what was kept.
    void Open(bool from_cache = false) {
        const std::string zip = in("moving.zip");
        if (!std::filesystem::exists(zip))
            writeZip(zip, Channels());
        ASSERT_TRUE(form->OpenFile(zip));
        ASSERT_TRUE(
            processUntil([] { return TheScreenGrid->GetState() == GridState::Playing; }, 15000));
        ASSERT_TRUE(processUntil([&] { return Scan()->Report().has_value(); }, 60000));
        EXPECT_FALSE(Scan()->Report()->cancelled);
        EXPECT_EQ(Scan()->Report()->from_cache, from_cache);
        for (const std::string& problem : Scan()->Report()->problems)
            EXPECT_EQ(problem, "");
    }
    void PauseAt(double s) {
        TheScreenGrid->Pause();
        TheScreenGrid->SetPlayPos(s);
        ASSERT_TRUE(processUntil([] { return TheScreenGrid->AllShown(); }));
    }
    void ShowLanes() {
        Key(Qt::Key_T, Qt::ControlModifier);
        ASSERT_TRUE(Timeline()->isVisible());
        QTest::mouseClick(Timeline(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 10));
        ASSERT_TRUE(processUntil(
            [&] { return Timeline()->Expanded() && Timeline()->Scale().Duration() > 0; }));
        ASSERT_EQ(Timeline()->LaneCount(), kTruth.size());
    }
    // Whether a lane's pixel is the activity's green; the position's white line crosses every
    // lane and follows a seek only at the next display tick, so it may stand anywhere.
    static bool IsActivity(const QColor& colour) {
        return colour.green() > 180 && colour.red() < 180;
    }
    // Whether the timeline shows activity in a channel's lane at a time.
    bool ActiveAt(const QImage& image, std::size_t channel, double t_s) const {
        const TimelineScale scale = Timeline()->Scale();
        const auto column = scale.ColumnOf(t_s);
        EXPECT_TRUE(column);
        const auto [top, height] = Timeline()->LaneBand(channel);
        return IsActivity(image.pixelColor(scale.ColumnX(*column) + 1, top + height / 2));
    }
    // The first time a channel's lane shows activity.
    double FirstActive(std::size_t channel) const {
        const QImage image = Timeline()->grab().toImage();
        const TimelineScale scale = Timeline()->Scale();
        const auto [top, height] = Timeline()->LaneBand(channel);
        for (int column = 0; column < scale.Columns(); ++column)
            if (IsActivity(image.pixelColor(scale.ColumnX(column) + 1, top + height / 2)))
                return scale.ColumnStart(column);
        return -1.0;
    }
    // Every cell shows grid time s (each channel starts at 0 here).
    void ExpectEveryCellNear(double s) {
        ASSERT_TRUE(processUntil([] { return TheScreenGrid->AllShown(); }));
        EXPECT_NEAR(TheScreenGrid->GetPlayPos(), s, kNear_s);
        EXPECT_TRUE(ShowsEveryCellAt(TheScreenGrid->GetPlayPos()));
    }
    // Waits until every cell on screen shows the picture of grid time s (an enlarged cell hides
    // the others); false if none comes.
    bool ShowsEveryCellAt(double s) {
        return processUntil([&] {
            for (std::size_t cell = 0; cell < kTruth.size(); ++cell) {
                if (!Video(cell)->isVisible())
                    continue;
                const VideoPicturePtr picture = Video(cell)->picture();
                if (!picture || std::abs(picture->position_s - s) > 0.15)
                    return false;
            }
            return true;
        });
    }
    // Where each cell's picture on screen lies.
    std::vector<double> Shown() const {
        std::vector<double> positions;
        for (std::size_t cell = 0; cell < kTruth.size(); ++cell)
            positions.push_back(Video(cell)->picture() ? Video(cell)->picture()->position_s : -1.0);
        return positions;
    }
    // Shift and a drag on a cell's picture, from and to points of it.
    void ShiftDrag(VideoWidget* video, QPoint from, QPoint to) {
        const auto send = [video](QEvent::Type type, QPoint at, Qt::MouseButton button,
                                  Qt::MouseButtons held) {
            QMouseEvent event(type, QPointF(at), video->mapToGlobal(QPointF(at)), button, held,
                              Qt::ShiftModifier);
            QApplication::sendEvent(video, &event);
        };
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }
    // A point of the strip's bar that goes to whole second s.
    QPoint BarPointOf(int s) const {
        const TPlayerDisplay* display = form->GetPlayerDisplay();
        for (int x = 0; x < display->width(); ++x)
            if (TPlayerDisplay::BarSeconds(display->width(), x, display->Duration()) == s)
                return {x, 90};
        ADD_FAILURE() << "no point for " << s;
        return {};
    }
};

TEST_F(ActivityWindow, LanesShowWhereTheChannelsMoveAndTheStripStaysAsItWas) {
    Open();
    PauseAt(2.0);
    processUntil([&] { return form->GetPlayerDisplay()->Type() == 1; });
    const QImage strip = form->GetPlayerDisplay()->grab().toImage();
    const int panel = form->GetMainPanel()->height();
    ShowLanes();
    EXPECT_EQ(form->GetMainPanel()->height() + Timeline()->height(), panel);
    EXPECT_EQ(Timeline()->width(), form->GetPlayerDisplay()->width());
    EXPECT_EQ(form->GetPlayerDisplay()->grab().toImage(), strip) << "the strip, pixel for pixel";
    const QImage image = Timeline()->grab().toImage();
    for (std::size_t channel = 0; channel < kTruth.size(); ++channel)
        for (double t = 0.25; t < Timeline()->Scale().Duration(); t += 0.5) {
            if (Inside(kTruth[channel], t)) {
                EXPECT_TRUE(ActiveAt(image, channel, t)) << "channel " << channel << " at " << t;
            }
            if (Outside(kTruth[channel], t)) {
                EXPECT_FALSE(ActiveAt(image, channel, t)) << "channel " << channel << " at " << t;
            }
        }
    Key(Qt::Key_T, Qt::ControlModifier);
    EXPECT_FALSE(Timeline()->isVisible());
    EXPECT_EQ(form->GetMainPanel()->height(), panel) << "the grid gets its room back";
}

TEST_F(ActivityWindow, KeysLandEveryCellOnTheNextAndPreviousStart) {
    Open();
    PauseAt(0.0);
    Key(Qt::Key_N);
    ExpectEveryCellNear(12.0);
    Key(Qt::Key_N);
    ExpectEveryCellNear(25.0);
    Key(Qt::Key_N);
    EXPECT_EQ(Said(), "No activity after");
    ExpectEveryCellNear(25.0);
    Key(Qt::Key_N, Qt::ShiftModifier);
    ExpectEveryCellNear(12.0);
    Key(Qt::Key_N, Qt::ShiftModifier);
    EXPECT_EQ(Said(), "No activity before");

    // In one cell only: the third's block, past the second's.
    PauseAt(0.0);
    Key(Qt::Key_3);
    Key(Qt::Key_N, Qt::AltModifier);
    ExpectEveryCellNear(25.0);
    EXPECT_TRUE(Said().startsWith("Activity in cell 3")) << Said().toStdString();
    Key(Qt::Key_N, Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_EQ(Said(), "No activity before in cell 3");
    EXPECT_GE(logPrefixIndex(log(), "Go to activity 0:00:25"), 0);
}

TEST_F(ActivityWindow, ARegionThatLeavesTheBlockOutFindsNothing) {
    Open();
    ShowLanes();
    PauseAt(0.0);
    VideoWidget* second = Video(1);
    const QRectF picture = second->zoomedRect();
    // The left half of the picture; the block moves in the right half.
    ShiftDrag(second, (picture.topLeft() + QPointF(2, 2)).toPoint(),
              QPointF(picture.center().x() - 4, picture.bottom() - 2).toPoint());
    const auto* overlay = second->findChild<RegionOverlay*>();
    ASSERT_NE(overlay, nullptr);
    EXPECT_LT(overlay->Region().right, 0.5);
    EXPECT_EQ(Said(), "Activity searched in the region drawn on cell 2");
    EXPECT_EQ(second->zoom(), 1.0);
    EXPECT_LT(FirstActive(1), 0.0) << "the lane follows the region";

    Key(Qt::Key_2);
    Key(Qt::Key_N, Qt::AltModifier);
    EXPECT_EQ(Said(), "No activity after in cell 2");
    EXPECT_NEAR(TheScreenGrid->GetPlayPos(), 0.0, 0.01);
    Key(Qt::Key_N);
    ExpectEveryCellNear(25.0);

    // Shift and a click clears it.
    const QPoint middle = second->rect().center();
    ShiftDrag(second, middle, middle);
    EXPECT_EQ(second->findChild<RegionOverlay*>(), nullptr);
    PauseAt(0.0);
    Key(Qt::Key_N, Qt::AltModifier);
    ExpectEveryCellNear(12.0);
}

TEST_F(ActivityWindow, OffsetsShiftTheLanes) {
    Open();
    ShowLanes();
    PauseAt(0.0);
    EXPECT_NEAR(FirstActive(1), 12.0, kNear_s);
    EXPECT_NEAR(FirstActive(2), 25.0, kNear_s);
    const int length = Timeline()->Scale().Duration();
    Key(Qt::Key_2);
    for (int i = 0; i < 20; ++i) // 2 s later
        Key(Qt::Key_Greater, Qt::AltModifier | Qt::ShiftModifier);
    ASSERT_NEAR(TheScreenGrid->GetOffset(1), 2.0, 1e-9);
    processUntil([] { return false; }, 300); // a display tick: the timeline's length follows
    EXPECT_EQ(Timeline()->Scale().Duration(), length + 2);
    EXPECT_NEAR(FirstActive(1), 14.0, kNear_s);
    EXPECT_NEAR(FirstActive(2), 25.0, kNear_s);
    Key(Qt::Key_Escape);
    PauseAt(0.0);
    Key(Qt::Key_N);
    EXPECT_NEAR(TheScreenGrid->GetPlayPos(), 14.0, kNear_s);
}

TEST_F(ActivityWindow, ASetSeenBeforeIsDrawnFromWhatWasKeptUntilItIsForgotten) {
    Open();
    const QString identity = form->GetSetMemory()->RememberedIdentity();
    ASSERT_FALSE(identity.isEmpty());
    const QString kept = dataFolder() + "/activity/" + identity + ".bin";
    EXPECT_TRUE(QFile::exists(kept));
    Open(true);
    PauseAt(0.0);
    Key(Qt::Key_N);
    ExpectEveryCellNear(12.0);
    // As the cell menu's entry does it.
    const_cast<CommandRouter*>(form->GetCommandRouter())->RunOn(KeyAction::ForgetSet, 0);
    EXPECT_FALSE(QFile::exists(kept));
}

TEST_F(ActivityWindow, APreviewIsWhatTheGridShowsAfterAClickThereAndNeverMovesIt) {
    Open();
    PauseAt(2.0);
    Key(Qt::Key_2); // the preview is of the enlarged cell, whose block moves from 12 s
    ASSERT_TRUE(processUntil(
        [&] { return TheScreenGrid->AllShown() && form->GetPlayerDisplay()->Type() == 1; }));
    const double at_s = TheScreenGrid->GetPlayPos();
    ASSERT_TRUE(ShowsEveryCellAt(at_s));
    const std::vector<double> shown = Shown();

    // 15 s lies between key frames (every 2 s): the key frame at 14 s first, then 15 s itself.
    const QPoint point = BarPointOf(15);
    QMouseEvent move(QEvent::MouseMove, QPointF(point),
                     form->GetPlayerDisplay()->mapToGlobal(QPointF(point)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(form->GetPlayerDisplay(), &move);
    ASSERT_TRUE(Popup()->isVisible());
    ASSERT_EQ(Popup()->Tiles(), 1u);
    ASSERT_TRUE(processUntil([&] {
        const auto& picture = Popup()->PictureOf(0);
        return picture && !picture->key_frame;
    }));
    const PreviewReader::Picture exact = Popup()->PictureOf(0);
    EXPECT_NEAR(exact->time_s, 15.0, 0.05);

    // Hovering moved nothing.
    EXPECT_EQ(TheScreenGrid->GetPlayPos(), at_s);
    EXPECT_EQ(TheScreenGrid->GetState(), GridState::Paused);
    processUntil([] { return false; }, 100);
    EXPECT_EQ(Shown(), shown);

    // A click there: the grid shows the very picture.
    QTest::mouseClick(form->GetPlayerDisplay(), Qt::LeftButton, Qt::NoModifier, point);
    ASSERT_TRUE(processUntil([] {
        return TheScreenGrid->AllShown() && std::abs(TheScreenGrid->GetPlayPos() - 15.0) < 0.2;
    }));
    ASSERT_TRUE(ShowsEveryCellAt(TheScreenGrid->GetPlayPos()));
    const VideoPicturePtr clicked = Video(1)->picture();
    EXPECT_NEAR(clicked->position_s, exact->time_s, 0.001);
    const QImage preview(reinterpret_cast<const uchar*>(exact->pixels.data()), exact->width,
                         exact->height, exact->width * 4, QImage::Format_RGB32);
    ASSERT_GT(BlockAt(preview), 0.5);
    EXPECT_NEAR(BlockAt(clicked->image), BlockAt(preview), 0.03);

    // With Shift, over the timeline: every cell's picture; still nothing moves.
    Key(Qt::Key_Escape);
    Key(Qt::Key_T, Qt::ControlModifier);
    ASSERT_TRUE(processUntil([] { return TheScreenGrid->AllShown(); }));
    const double now_s = TheScreenGrid->GetPlayPos();
    QMouseEvent shifted(QEvent::MouseMove, QPointF(point.x(), 10),
                        Timeline()->mapToGlobal(QPointF(point.x(), 10)), Qt::NoButton, Qt::NoButton,
                        Qt::ShiftModifier);
    QApplication::sendEvent(Timeline(), &shifted);
    ASSERT_EQ(Popup()->Tiles(), kTruth.size());
    ASSERT_TRUE(processUntil([&] {
        for (std::size_t tile = 0; tile < kTruth.size(); ++tile)
            if (!Popup()->PictureOf(tile) || Popup()->PictureOf(tile)->key_frame)
                return false;
        return true;
    }));
    EXPECT_EQ(TheScreenGrid->GetPlayPos(), now_s);
    EXPECT_EQ(TheScreenGrid->GetState(), GridState::Paused);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(Timeline(), &leave);
    EXPECT_FALSE(Popup()->isVisible());
}

} // namespace
