// Snapshots of a grid on the engine's own players, of generated channels whose every frame shows
// its number: every cell's picture of one instant, playing or paused, at the recording's own
// size, as decoded (no label drawn over it), and the manifest saying what each file holds.
#include "SnapshotSaver.h"

#include "EventLoopWait.h"
#include "Logger.h"
#include "MediaGridPlayer.h"
#include "MediaProbe.h"
#include "RecordingFixture.h"
#include "ScreenGrid.h"
#include "VideoSet.h"
#include "VideoWidget.h"
#include "WindowTestSupport.h"
#include "WmvFixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>

namespace {

// Load writes recordings with these values and the tests expect them back. One frame lasts 0.04 s,
// so 1.52 s is frame 38.
constexpr int kWidth = 176;
constexpr int kHeight = 144;
constexpr int kRate_hz = 25;
constexpr int kGridCells = 4; // the fixture's frame number is drawn as 4 x 4 blocks

// Whether every block of a fixture frame is one flat grey, away from its edges where the codec
// blurs: text or a box drawn over the picture breaks that.
bool OnlyTheFrameNumber(const QImage& image) {
    // A 176 x 144 picture has blocks of 44 x 36 pixels, so this margin leaves 36 x 28 of each to
    // compare.
    const int margin = 4;
    for (int by = 0; by < kGridCells; ++by)
        for (int bx = 0; bx < kGridCells; ++bx) {
            const int x0 = bx * image.width() / kGridCells + margin;
            const int x1 = (bx + 1) * image.width() / kGridCells - margin;
            const int y0 = by * image.height() / kGridCells + margin;
            const int y1 = (by + 1) * image.height() / kGridCells - margin;
            // Each block is measured against its own centre, so dark and light blocks both pass
            // whatever number they spell.
            const int centre = qGray(image.pixel((x0 + x1) / 2, (y0 + y1) / 2));
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) {
                    const QRgb pixel = image.pixel(x, y);
                    // The grey limit allows for coding noise. The red and blue limit catches
                    // coloured drawing whose grey is close to the block's.
                    if (std::abs(qGray(pixel) - centre) > 40 ||
                        std::abs(qRed(pixel) - qBlue(pixel)) > 24)
                        return false;
                }
        }
    return true;
}

class SnapshotOnEngine : public testing::TestWithParam<bool> {
protected:
    SnapshotOnEngine() {
        AppLog.SetLogFile(folder_.filePath("viewer.log").toStdString(), 5);
        // Four cells smaller than the recordings.
        panel_.resize(2 * kWidth - 60, 2 * kHeight - 60);
        panel_.show();
        grid_.SetVideoSet(&set_);
        grid_.SetParentPanel(&panel_);
        grid_.CreateCells();
    }
    // The body runs before the members are destroyed, so this call is made while folder_ still
    // exists.
    ~SnapshotOnEngine() override { AppLog.SetLogFile("", 0); }

    // picture_delay_frames: the channels' sound starts this many frames before their pictures;
    // the last channel lasts last_s.
    void Load(int channels, int picture_delay_frames = 0, double last_s = 4.0) {
        QDir().mkpath(folder_.filePath("set"));
        for (int i = 0; i < channels; ++i) {
            fixture::WmvSpec spec;
            spec.width = kWidth;
            spec.height = kHeight;
            spec.fps = kRate_hz;
            spec.duration_s = i + 1 == channels ? last_s : 4.0;
            spec.audio = picture_delay_frames > 0;
            spec.picture_delay_frames = picture_delay_frames;
            const std::string path =
                folder_.filePath("set/cam" + QString::number(i + 1) + ".wmv").toStdString();
            ASSERT_EQ(fixture::writeWmv(path, spec), "");
            const MediaProbe::Result measured = MediaProbe().Probe(path);
            ASSERT_TRUE(measured.ok) << measured.error;
            // As from an archive: the entry's name.
            set_.Channels.push_back({path, spec.duration_s, kWidth, kHeight, kRate_hz,
                                     measured.first_picture_s,
                                     "cam" + std::to_string(i + 1) + ".wmv"});
        }
        set_.MaxDuration = 4.0;
        set_.MaxWidth = kWidth;
        set_.MaxHeight = kHeight;
        set_.NameChannels();
        grid_.Render();
    }

    // Saves and waits for the outcome.
    std::optional<SnapshotWriter::Result> Save(std::optional<unsigned> cell) {
        QSignalSpy saved(&saver_, &SnapshotSaver::Saved);
        cell ? saver_.SaveCell(*cell) : saver_.SaveAll();
        if (!testsupport::waitFor([&] { return !saved.isEmpty(); }, 10000))
            return std::nullopt;
        return saved.first().first().value<SnapshotWriter::Result>();
    }
    // Saves one cell's picture; none unless that picture alone was saved, without an error.
    std::optional<SnapshotWriter::Result> SaveOne(unsigned cell) {
        std::optional<SnapshotWriter::Result> result = Save(cell);
        if (!result || !result->error.isEmpty() || result->pictures.size() != 1) {
            ADD_FAILURE() << "not one picture saved: "
                          << (result ? result->error.toStdString() : "no outcome");
            return std::nullopt;
        }
        return result;
    }

    // Members are built in this order and destroyed in reverse: folder_ exists before pictures_
    // takes its path, and saver_, which is given grid_ and set_, is destroyed first.
    QTemporaryDir folder_;
    const QString pictures_ = folder_.filePath("Pictures");
    QWidget panel_;
    VideoSet set_;
    ScreenGrid grid_;
    QStringList said_;
    // The first function names the set's file, whose base name, cams, the test expects as the
    // pictures' folder; the fixture writes no such zip. The second collects the messages in said_.
    SnapshotSaver saver_{grid_, set_, [this] { return folder_.filePath("set/cams.zip"); },
                         [this](const QString& text) { said_.append(text); },
                         // Never the real pictures folder.
                         SnapshotWriter(pictures_)};
};

// Playing (true) the grid is paused at the key's instant and plays on; paused it stays.
TEST_P(SnapshotOnEngine, EveryCellsPictureOfOneInstantAtItsOwnSizeWithoutLabels) {
    const bool playing = GetParam();
    Load(4);
    grid_.SetLabelsShown(true);
    if (playing) {
        grid_.Play();
        ASSERT_TRUE(testsupport::waitFor([&] { return grid_.GetState() == GridState::Playing; }));
        testsupport::spin(600);
    } else {
        grid_.SetPlayPos(1.52);
        ASSERT_TRUE(testsupport::waitFor([&] { return grid_.AllShown(); }));
    }
    ASSERT_LT(grid_.GetCellWidth(), kWidth);

    const std::optional<SnapshotWriter::Result> result = Save(std::nullopt);
    ASSERT_TRUE(result);
    ASSERT_EQ(result->error, "");
    EXPECT_EQ(result->folder, QDir(pictures_).filePath("Tessarline/cams"));
    ASSERT_EQ(result->pictures.size(), 5);
    ASSERT_EQ(said_,
              QStringList{"Saved 5 pictures to " + QDir::toNativeSeparators(result->folder)});

    QFile manifest_file(result->manifest);
    ASSERT_TRUE(manifest_file.open(QIODevice::ReadOnly));
    const QJsonObject manifest = QJsonDocument::fromJson(manifest_file.readAll()).object();
    const QJsonArray entries = manifest["pictures"].toArray();
    ASSERT_EQ(entries.size(), 5);
    std::optional<int> instant_frame;
    int channels = 0;
    for (const QJsonValue& value : entries) {
        const QJsonObject entry = value.toObject();
        const QString path = QDir(result->folder).filePath(entry["file"].toString());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QByteArray bytes = file.readAll();
        EXPECT_EQ(entry["sha256"].toString(),
                  QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
        const QImage image = QImage::fromData(bytes, "PNG");
        ASSERT_FALSE(image.isNull()) << path.toStdString();
        EXPECT_EQ(entry["width"].toInt(), image.width());
        EXPECT_EQ(entry["height"].toInt(), image.height());
        if (entry["kind"].toString() == "grid") {
            EXPECT_EQ(image.size(), QSize(2 * kWidth, 2 * kHeight));
            continue;
        }
        ++channels;
        EXPECT_EQ(image.size(), QSize(kWidth, kHeight)) << path.toStdString();
        EXPECT_TRUE(OnlyTheFrameNumber(image)) << path.toStdString();
        const int frame = windowtest::frameIndexOf(image);
        ASSERT_GE(frame, 0) << path.toStdString();
        if (!instant_frame)
            instant_frame = frame;
        EXPECT_EQ(frame, *instant_frame) << path.toStdString();
        EXPECT_EQ(entry["frame"].toInt(), frame) << path.toStdString();
        EXPECT_NEAR(entry["time_s"].toDouble(), frame / double(kRate_hz), 1e-3);
        EXPECT_TRUE(entry["channel"].toString().startsWith("cam"));
        EXPECT_EQ(entry["source_file"].toString(), entry["channel"].toString() + ".wmv");
    }
    EXPECT_EQ(channels, 4);
    ASSERT_TRUE(instant_frame);
    EXPECT_NEAR(manifest["time_s"].toDouble(), *instant_frame / double(kRate_hz), 1.0 / kRate_hz);
    // A grid that was playing plays on from the snapshot's instant; a paused one stays.
    if (playing) {
        EXPECT_TRUE(testsupport::waitFor([&] { return grid_.GetState() == GridState::Playing; }));
    } else {
        EXPECT_EQ(*instant_frame, 38); // 1.52 s
        EXPECT_EQ(grid_.GetState(), GridState::Paused);
    }
}

INSTANTIATE_TEST_SUITE_P(PlayingOrPaused, SnapshotOnEngine, testing::Bool());

TEST_F(SnapshotOnEngine, OneCellsPictureAfterAStepIsTheSteppedFrame) {
    Load(2);
    grid_.SetPlayPos(2.0);
    ASSERT_TRUE(testsupport::waitFor([&] { return grid_.AllShown(); }));
    grid_.StepTo(2.04);
    ASSERT_TRUE(testsupport::waitFor([&] { return grid_.AllShown(); }));

    const std::optional<SnapshotWriter::Result> result = SaveOne(1u);
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->pictures[0].contains("cam2")) << result->pictures[0].toStdString();
    const QImage image(result->pictures[0]);
    EXPECT_EQ(image.size(), QSize(kWidth, kHeight));
    EXPECT_EQ(windowtest::frameIndexOf(image), 51);
    EXPECT_EQ(said_, QStringList{"Saved 1 picture to " + QDir::toNativeSeparators(result->folder)});
}

// A recording whose first picture comes two frames after its sound (and the sound encoder's
// delay): its frames are counted from that picture, so the number in the name is the frame the
// picture is.
TEST_F(SnapshotOnEngine, FramesAreCountedFromTheFirstPicture) {
    Load(1, 2);
    grid_.SetPlayPos(1.52);
    ASSERT_TRUE(testsupport::waitFor([&] { return grid_.AllShown(); }));

    const std::optional<SnapshotWriter::Result> result = SaveOne(0u);
    ASSERT_TRUE(result);
    const int drawn = windowtest::frameIndexOf(QImage(result->pictures[0]));
    EXPECT_EQ(drawn, static_cast<int>((1.52 - set_.Channels[0].FirstPicture_s) * kRate_hz));
    EXPECT_GT(set_.Channels[0].FirstPicture_s, 0.08);
    EXPECT_TRUE(result->pictures[0].endsWith(QString("_f%1.png").arg(drawn, 6, 10, QChar('0'))))
        << result->pictures[0].toStdString();
}

// A phone recording held turned, of a frame rate that varies: its snapshot is upright, the
// manifest says the turn applied, and the frame number is the picture's own place among its
// channel's pictures, not its time at the average rate.
TEST_F(SnapshotOnEngine, ATurnedRecordingOfAVaryingRateIsSavedUprightWithItsTurnAndItsOwnNumber) {
    fixture::RecordingSpec spec;
    spec.width = kWidth;
    spec.height = kHeight;
    spec.frames = 40;
    spec.rotation_deg = 90;
    spec.ticks_hz = 90000;
    // Every fifth picture lasts two frames' time: picture 22 starts at 1.04 s.
    spec.pts_of = [](int i) { return std::int64_t{3600} * (i + i / 5); };
    const std::string path = folder_.filePath("phone.mp4").toStdString();
    ASSERT_EQ(fixture::writeRecording(path, spec), "");
    const MediaProbe::Result measured = MediaProbe().Probe(path);
    ASSERT_TRUE(measured.ok) << measured.error;
    VideoChannel channel{path,       measured.duration_s,    kHeight,
                         kWidth,     measured.frame_rate_hz, measured.first_picture_s,
                         "phone.mp4"};
    channel.Rotation_deg = measured.rotation_deg;
    set_.Channels.push_back(channel);
    set_.MaxDuration = measured.duration_s;
    set_.MaxWidth = kHeight;
    set_.MaxHeight = kWidth;
    grid_.Render();
    // Once the player knows every picture's stamp.
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return grid_.GetCells()[0].Player->frameStart(39).has_value(); }));
    grid_.SetPlayPos(1.05);
    ASSERT_TRUE(testsupport::waitFor([&] { return grid_.AllShown(); }));

    const std::optional<SnapshotWriter::Result> result = SaveOne(0u);
    ASSERT_TRUE(result);
    const QImage image(result->pictures[0]);
    EXPECT_EQ(image.size(), QSize(kHeight, kWidth)) << "upright";
    EXPECT_EQ(windowtest::frameIndexOf(image), 22);
    QFile manifest_file(result->manifest);
    ASSERT_TRUE(manifest_file.open(QIODevice::ReadOnly));
    const QJsonObject entry = QJsonDocument::fromJson(manifest_file.readAll())
                                  .object()["pictures"]
                                  .toArray()[0]
                                  .toObject();
    EXPECT_EQ(entry["rotation_deg"].toInt(), 90);
    EXPECT_EQ(entry["frame"].toInt(), 22);
}

// Paused where a channel has ended, after a step (to the set's last picture, too), the key saves
// at once what the screen shows: the ended channel's cell black in the grid picture, and named in
// the manifest as having no picture.
TEST_F(SnapshotOnEngine, AfterAStepWhereAChannelHasEndedTheScreenIsSavedAtOnce) {
    for (const double step_to : {3.04, 3.96}) {
        SCOPED_TRACE(step_to);
        grid_.Clear();
        set_.Channels.clear();
        QDir(pictures_).removeRecursively();
        QDir(folder_.filePath("set")).removeRecursively();
        Load(2, 0, 2.0);
        grid_.SetPlayPos(step_to - 0.04);
        ASSERT_TRUE(testsupport::waitFor([&] { return grid_.AllShown(); }));
        grid_.StepTo(step_to);
        ASSERT_TRUE(testsupport::waitFor([&] { return grid_.AllShown(); }));

        const std::optional<SnapshotWriter::Result> result = Save(std::nullopt);
        ASSERT_TRUE(result) << "nothing was saved";
        ASSERT_EQ(result->error, "");
        ASSERT_EQ(result->pictures.size(), 2); // cam1's picture and the grid's
        EXPECT_TRUE(result->pictures[0].contains("cam1")) << result->pictures[0].toStdString();
        EXPECT_EQ(windowtest::frameIndexOf(QImage(result->pictures[0])),
                  static_cast<int>(std::lround(step_to * kRate_hz)));
        const QImage whole(result->pictures[1]);
        ASSERT_FALSE(whole.isNull());
        EXPECT_EQ(qGray(whole.pixel(whole.width() * 3 / 4, whole.height() / 4)), 0)
            << "the ended channel's cell is not black";
        QFile manifest_file(result->manifest);
        ASSERT_TRUE(manifest_file.open(QIODevice::ReadOnly));
        const QJsonObject manifest = QJsonDocument::fromJson(manifest_file.readAll()).object();
        const QJsonArray absent = manifest["no_picture"].toArray();
        ASSERT_EQ(absent.size(), 1);
        EXPECT_EQ(absent[0].toObject()["channel"].toString(), "cam2");
        EXPECT_EQ(absent[0].toObject()["note"].toString(), "no picture");
        EXPECT_EQ(absent[0].toObject()["source_file"].toString(), "cam2.wmv");
    }
}

// A grid played to its end stands stopped, every cell black with its name: a snapshot is refused
// with a word on what to do, nothing is written and the view stays.
TEST_F(SnapshotOnEngine, AStoppedGridIsNotSaved) {
    Load(2);
    grid_.SetPlayPos(3.6);
    ASSERT_TRUE(testsupport::waitFor([&] { return grid_.AllShown(); }));
    grid_.Play();
    ASSERT_TRUE(
        testsupport::waitFor([&] { return grid_.GetState() == GridState::Stopped; }, 10000));
    const auto shown = [&] {
        return static_cast<MediaGridPlayer&>(*grid_.GetCells()[0].Player).videoWidget()->picture();
    };
    const VideoPicturePtr last = shown();

    QSignalSpy saved(&saver_, &SnapshotSaver::Saved);
    saver_.SaveAll();
    saver_.SaveCell(1u);
    testsupport::spin(300);
    EXPECT_TRUE(saved.isEmpty());
    EXPECT_EQ(said_, QStringList(2, "No snapshot while stopped: go to a moment first"));
    EXPECT_FALSE(QDir(pictures_).exists());
    EXPECT_EQ(grid_.GetState(), GridState::Stopped);
    EXPECT_EQ(shown(), last);
}

} // namespace
