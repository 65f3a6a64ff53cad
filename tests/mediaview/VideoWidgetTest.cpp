// The cell widget: letterboxed painting, the size it asks the engine for, coalesced repaints of
// a whole grid, pictures from a real player, no picture where the channel has none, and the
// zoom: the size asked for and crisp pixels.
#include "VideoWidget.h"

#include "EventLoopWait.h"
#include "MediaPlayer.h"
#include "PresentationPass.h"
#include "WmvFixture.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <thread>

namespace {

using testsupport::spin;
using testsupport::waitFor;

VideoPicturePtr solidPicture(QSize size, QRgb colour, QSize fitted_to = QSize()) {
    auto picture = std::make_shared<VideoPicture>();
    picture->image = QImage(size, QImage::Format_RGB32);
    picture->image.fill(colour);
    picture->fitted_to = fitted_to;
    return picture;
}

// Counts paint events of the widgets it watches and update passes of their window.
class PaintCounter : public QObject {
public:
    int paints = 0;
    int passes = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        if (event->type() == QEvent::UpdateRequest && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow())
            ++passes;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

TEST(VideoWidget, PaintsThePictureCentredBetweenBlackBars) {
    struct Case {
        QSize widget;
        QSize picture;
        QSize fitted_to;
        QRect expected_picture;
    };
    for (const Case& c :
         {Case{{200, 100}, {100, 100}, {200, 100}, {50, 0, 100, 100}},
          Case{{100, 200}, {100, 50}, {100, 200}, {0, 75, 100, 50}},
          Case{{120, 90}, {120, 90}, {120, 90}, {0, 0, 120, 90}},
          // Fitted to this size but a pixel short of both sides (its shape and an even height
          // kept): shown pixel for pixel, not stretched.
          Case{{96, 82}, {95, 78}, {96, 82}, {0, 2, 95, 78}},
          // An old picture made for another size is scaled to fit until a new one comes.
          Case{{200, 100}, {50, 50}, {50, 50}, {50, 0, 100, 100}},
          Case{{200, 100}, {200, 200}, {400, 200}, {50, 0, 100, 100}}}) {
        VideoWidget widget;
        widget.resize(c.widget);
        widget.presentPicture(solidPicture(c.picture, qRgb(255, 255, 255), c.fitted_to));
        const QImage shot = widget.grab().toImage();
        ASSERT_EQ(shot.size(), c.widget);
        for (int y = 0; y < shot.height(); y += 5)
            for (int x = 0; x < shot.width(); x += 5) {
                const bool inside = c.expected_picture.contains(x, y);
                EXPECT_EQ(qGray(shot.pixel(x, y)), inside ? 255 : 0)
                    << x << "," << y << " in " << c.widget.width() << "x" << c.widget.height();
            }
    }
}

TEST(VideoWidget, WithoutAPictureItIsBlack) {
    VideoWidget widget;
    widget.resize(40, 30);
    widget.presentPicture(solidPicture({40, 30}, qRgb(200, 200, 200)));
    widget.clearPicture();
    const QImage shot = widget.grab().toImage();
    EXPECT_EQ(qGray(shot.pixel(20, 15)), 0);
    EXPECT_EQ(widget.picture(), nullptr);
}

// A cell without a picture of now (its channel has ended, or starts later) is black with its
// channel's name, whether or not the names and times are shown over the pictures.
TEST(VideoWidget, WithoutAPictureItSaysWhoseCellItIs) {
    VideoWidget widget;
    widget.resize(200, 120);
    widget.setLabel("cam2");
    widget.setNoPicture(true);
    const QImage shot = widget.grab().toImage();
    int lit = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            lit += qGray(shot.pixel(x, y)) > 128 ? 1 : 0;
    EXPECT_GT(lit, 10) << "the name is written on the black";
}

TEST(VideoWidget, TellsTheEngineTheSizeItShows) {
    VideoWidget widget;
    widget.resize(336, 300);
    widget.show();
    EXPECT_TRUE(waitFor([&] { return widget.displaySize() == QSize(336, 300); }));
    widget.resize(120, 80);
    EXPECT_TRUE(waitFor([&] { return widget.displaySize() == QSize(120, 80); }));
}

TEST(VideoWidget, AGridOfCellsRepaintsInOnePass) {
    QWidget window;
    window.resize(673, 410);
    std::vector<VideoWidget*> cells;
    PaintCounter counter;
    window.installEventFilter(&counter);
    for (int i = 0; i < 32; ++i) {
        auto* cell = new VideoWidget(&window);
        cell->setGeometry((i % 8) * 84, (i / 8) * 102, 84, 102);
        cell->installEventFilter(&counter);
        cells.push_back(cell);
    }
    window.show();
    ASSERT_TRUE(waitFor([&] { return counter.paints >= 32; }));
    QCoreApplication::sendPostedEvents();
    counter.paints = 0;
    counter.passes = 0;

    // Pictures arrive from engine threads a few at a time, and in between the UI thread handles
    // everything they queued, as its loop would; only its timers wait (a busy machine could make
    // any wait of theirs short or long).
    for (int round = 0; round < 4; ++round) {
        std::vector<std::thread> engines;
        for (int t = 0; t < 2; ++t)
            engines.emplace_back([&, round, t] {
                for (int i = round * 8 + t; i < round * 8 + 8; i += 2)
                    cells[static_cast<std::size_t>(i)]->presentPicture(
                        solidPicture({84, 69}, qRgb(i * 7, 100, 100)));
            });
        for (auto& engine : engines)
            engine.join();
        QCoreApplication::sendPostedEvents();
    }
    EXPECT_EQ(counter.passes, 0) << "a pass began before the pictures were gathered";
    EXPECT_TRUE(waitFor([&] { return counter.paints >= 32; }));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(counter.paints, 32) << "each cell paints once";
    EXPECT_EQ(counter.passes, 1) << "in one pass over the window";
}

TEST(VideoWidget, NoCellShowsAPictureOfAPassStillBeingHandedOut) {
    QWidget window;
    window.resize(200, 100);
    VideoWidget first(&window);
    VideoWidget second(&window);
    first.setGeometry(0, 0, 100, 100);
    second.setGeometry(100, 0, 100, 100);
    window.show();
    const QRgb old_colour = qRgb(40, 40, 40);
    const QRgb new_colour = qRgb(220, 220, 220);
    first.presentPicture(solidPicture({100, 100}, old_colour));
    second.presentPicture(solidPicture({100, 100}, old_colour));
    ASSERT_TRUE(waitFor([&] { return first.picture() && second.picture(); }));
    const auto shownColours = [&] {
        const QImage shot = window.grab().toImage();
        return std::pair(shot.pixel(50, 50), shot.pixel(150, 50));
    };

    // The presenter hands the first cell its new picture, then is held up before the second.
    const std::uint64_t pass = PresentationPass::begin();
    first.presentPicture(solidPicture({100, 100}, new_colour));
    spin(60);
    EXPECT_EQ(shownColours(), std::pair(old_colour, old_colour)) << "half a pass on screen";
    second.presentPicture(solidPicture({100, 100}, new_colour));
    PresentationPass::release(pass);
    EXPECT_TRUE(waitFor([&] { return shownColours() == std::pair(new_colour, new_colour); }, 500));
}

// A widget on screen showing a picture of kOldColour, its centre read from what it paints.
class ShownWidget : public testing::Test {
protected:
    static constexpr QRgb kOldColour = qRgb(40, 40, 40);
    static constexpr QRgb kNewColour = qRgb(220, 220, 220);

    void SetUp() override {
        widget.resize(100, 100);
        widget.show();
        widget.presentPicture(solidPicture({100, 100}, kOldColour));
        ASSERT_TRUE(waitFor([&] { return shownColour() == kOldColour; }, 500));
    }
    QRgb shownColour() { return widget.grab().toImage().pixel(50, 50); }

    VideoWidget widget;
};

// A frozen widget goes on showing its picture, also when repainted; thawed, it shows the newest
// of those presented meanwhile.
TEST_F(ShownWidget, AFrozenWidgetShowsTheNewestPictureOnlyOnceThawed) {
    widget.setFrozen(true);
    widget.presentPicture(solidPicture({100, 100}, qRgb(120, 120, 120)));
    widget.presentPicture(solidPicture({100, 100}, kNewColour));
    spin(60);
    widget.repaint();
    EXPECT_EQ(shownColour(), kOldColour);
    EXPECT_EQ(widget.picture()->image.pixel(0, 0), kOldColour);

    widget.setFrozen(false);
    EXPECT_TRUE(waitFor([&] { return shownColour() == kNewColour; }, 500));
    EXPECT_EQ(widget.picture()->image.pixel(0, 0), kNewColour);
}

TEST_F(ShownWidget, ShowingNoPictureIsBlackAndKeepsThePicturesForLater) {
    widget.setNoPicture(true);
    EXPECT_EQ(qGray(shownColour()), 0);
    EXPECT_EQ(widget.picture(), nullptr);
    widget.presentPicture(solidPicture({100, 100}, kNewColour));
    spin(60);
    EXPECT_EQ(qGray(shownColour()), 0);
    widget.setNoPicture(false);
    EXPECT_TRUE(waitFor([&] { return shownColour() == kNewColour; }, 500));

    // Frozen, the change shows once it thaws, with the other cells'.
    widget.setFrozen(true);
    widget.setNoPicture(true);
    widget.repaint();
    EXPECT_EQ(shownColour(), kNewColour);
    widget.setFrozen(false);
    EXPECT_TRUE(waitFor([&] { return qGray(shownColour()) == 0; }, 500));
}

TEST(VideoWidget, ShowsAPlayersPictures) {
    QTemporaryDir folder;
    fixture::WmvSpec spec;
    spec.width = 176;
    spec.height = 144;
    spec.duration_s = 1.0;
    spec.audio = false;
    const QString path = folder.filePath("cell.wmv");
    ASSERT_EQ(fixture::writeWmv(path.toStdString(), spec), "");

    VideoWidget widget;
    widget.resize(300, 100);
    widget.show();
    ASSERT_TRUE(waitFor([&] { return widget.displaySize() == QSize(300, 100); }));
    MediaPlayer player;
    player.setAutoStart(false);
    player.setVideoSink(&widget);
    player.setURL(path);
    ASSERT_TRUE(waitFor([&] { return widget.picture() != nullptr; }));
    EXPECT_EQ(widget.picture()->image.size(), QSize(122, 100)) << "scaled on the engine side";
    const QImage shot = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(qGray(shot.pixel(10, 50)), 0) << "left bar";
    EXPECT_EQ(qGray(shot.pixel(290, 50)), 0) << "right bar";
    const QImage cell = shot.copy(89, 0, 122, 100);
    EXPECT_EQ(fixture::frameIndexAt(cell.constBits(), static_cast<int>(cell.bytesPerLine()), 4,
                                    cell.width(), cell.height()),
              0);

    // A resize while nothing plays brings the held picture again at the new size.
    widget.resize(100, 200);
    EXPECT_TRUE(waitFor([&] { return widget.picture()->image.size() == QSize(100, 82); }));
    player.setVideoSink(nullptr);
}

TEST(VideoWidget, AZoomedCellAsksForTheZoomedPictureNoLargerThanTheFrame) {
    struct Case {
        QSize source;
        double zoom;
        QSize expected;
    };
    for (const Case& c : {Case{{352, 288}, 1.0, {100, 80}}, Case{{352, 288}, 2.0, {200, 160}},
                          Case{{352, 288}, 3.0, {300, 240}},
                          // Beyond the frame's own size: the frame as it is.
                          Case{{352, 288}, 4.0, {352, 288}}, Case{{352, 288}, 8.0, {352, 288}},
                          // A frame of unknown size is not made larger than the cell.
                          Case{{}, 4.0, {100, 80}}}) {
        VideoWidget widget;
        widget.resize(100, 80);
        widget.show();
        ASSERT_TRUE(waitFor([&] { return widget.displaySize() == QSize(100, 80); }));
        widget.setSourceSize(c.source);
        widget.zoomAt(c.zoom, QPointF(50, 40));
        EXPECT_EQ(widget.displaySize(), c.expected) << "zoom " << c.zoom;
        widget.resetZoom();
        EXPECT_EQ(widget.displaySize(), QSize(100, 80));
    }
}

TEST(VideoWidget, OnePixelLinesZoomedFourTimesStayCrispBlocksFourPixelsWide) {
    // A 64 x 48 frame, white with a black one-pixel column at x 30 and row at y 20.
    auto picture = std::make_shared<VideoPicture>();
    picture->image = QImage(64, 48, QImage::Format_RGB32);
    picture->image.fill(qRgb(255, 255, 255));
    for (int y = 0; y < 48; ++y)
        picture->image.setPixel(30, y, qRgb(0, 0, 0));
    for (int x = 0; x < 64; ++x)
        picture->image.setPixel(x, 20, qRgb(0, 0, 0));
    picture->fitted_to = QSize(64, 48);

    VideoWidget widget;
    widget.resize(64, 48);
    widget.setSourceSize(QSize(64, 48));
    widget.zoomAt(4.0, QPointF(32, 24));
    ASSERT_EQ(widget.displaySize(), QSize(64, 48)) << "the frame's own size, not enlarged";
    widget.presentPicture(picture);
    // The picture lies at -96,-72 at 256 x 192: its column 30 covers x 24..27, row 20 y 8..11.
    const QImage shot = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int x = 20; x < 32; ++x)
        EXPECT_EQ(qGray(shot.pixel(x, 40)), x >= 24 && x <= 27 ? 0 : 255) << "x " << x;
    for (int y = 4; y < 16; ++y)
        EXPECT_EQ(qGray(shot.pixel(50, y)), y >= 8 && y <= 11 ? 0 : 255) << "y " << y;
}

TEST(VideoWidget, AZoomedPlayersPictureIsMadeAtTheZoomedSize) {
    QTemporaryDir folder;
    fixture::WmvSpec spec;
    spec.width = 352;
    spec.height = 288;
    spec.duration_s = 1.0;
    spec.audio = false;
    const QString path = folder.filePath("cell.wmv");
    ASSERT_EQ(fixture::writeWmv(path.toStdString(), spec), "");

    VideoWidget widget;
    widget.resize(88, 72);
    widget.show();
    ASSERT_TRUE(waitFor([&] { return widget.displaySize() == QSize(88, 72); }));
    MediaPlayer player;
    player.setAutoStart(false);
    player.setVideoSink(&widget);
    player.setURL(path);
    ASSERT_TRUE(waitFor([&] { return widget.picture() != nullptr; }));
    EXPECT_EQ(widget.picture()->image.size(), QSize(88, 72));
    widget.setSourceSize(player.videoSize());
    // While paused, the held picture is made again from the decoded frame at the zoomed size.
    widget.zoomAt(2.0, QPointF(44, 36));
    EXPECT_TRUE(waitFor([&] { return widget.picture()->image.size() == QSize(176, 144); }));
    widget.zoomAt(8.0, QPointF(44, 36));
    EXPECT_TRUE(waitFor([&] { return widget.picture()->image.size() == QSize(352, 288); }));
    player.setVideoSink(nullptr);
}
