// The engine on recordings as today's cameras and recorders write them (B-frames, edit lists,
// MPEG-TS far from time 0 and across its wrap, AVI without presentation stamps, a frame rate that
// varies): opened, sought, gone to, paused after playing and stepped both ways, every picture
// shown is the one whose time span, as FFmpeg presents the file's stamps, holds the position, and
// the frame number said for it is its own.
#include "FrameCount.h"
#include "MediaProbe.h"
#include "PlayerTestSupport.h"
#include "RecordingFixture.h"
#include "SteppedEngine.h"
#include "TimingRules.h"

#include <QDir>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using playertest::waitFor;

// A picture and where it lies, seconds from the file's start.
using Picture = playertest::DecodedPicture;

struct RecordingCase {
    const char* what;
    const char* extension;
    fixture::RecordingSpec spec;
};

fixture::RecordingSpec spec(const char* format, const char* encoder, int b_frames = 0) {
    fixture::RecordingSpec spec;
    spec.format = format;
    spec.encoder = encoder;
    spec.width = 176;
    spec.height = 144;
    spec.b_frames = b_frames;
    spec.frames = 75;
    spec.keyframe_interval_frames = 25;
    return spec;
}

// Where MPEG-TS's 33-bit stamps of 90 kHz wrap round to 0.
constexpr double kTsWrap_s = static_cast<double>(std::int64_t{1} << 33) / 90000.0;

std::vector<RecordingCase> cases() {
    std::vector<RecordingCase> cases;
    fixture::RecordingSpec mp4 = spec("mp4", "libx264", 3);
    mp4.audio = true;
    cases.push_back({"H.264 with B-frames and AAC in MP4", "mp4", mp4});
    cases.push_back({"HEVC with B-frames in Matroska", "mkv", spec("matroska", "libx265", 4)});
    fixture::RecordingSpec ts = spec("mpegts", "libx264", 2);
    ts.start_s = 31814.0;
    ts.audio = true;
    cases.push_back({"H.264 in MPEG-TS from 31,814 s", "ts", ts});
    fixture::RecordingSpec wrap = spec("mpegts", "libx264", 2);
    // The muxer's own delay puts the first stamps 1.4 s later: the wrap comes after a second.
    wrap.start_s = kTsWrap_s - 2.4;
    cases.push_back({"H.264 in MPEG-TS across the stamps' wrap", "ts", wrap});
    cases.push_back({"MPEG-4 Part 2 in AVI", "avi", spec("avi", "mpeg4")});
    cases.push_back({"MPEG-4 Part 2 with B-frames in AVI", "avi", spec("avi", "mpeg4", 2)});
    fixture::RecordingSpec mjpeg = spec("avi", "mjpeg");
    mjpeg.pixel_format = "yuvj422p";
    cases.push_back({"MJPEG in AVI", "avi", mjpeg});
    fixture::RecordingSpec vp9 = spec("webm", "libvpx-vp9");
    vp9.frames = 40;
    vp9.keyframe_interval_frames = 20;
    cases.push_back({"VP9 in WebM", "webm", vp9});
    fixture::RecordingSpec hidden = spec("mp4", "libx264", 2);
    hidden.hidden_frames = 5;
    cases.push_back({"an edit list that hides five pictures", "mp4", hidden});
    fixture::RecordingSpec empty_edit = spec("mp4", "libx264", 2);
    empty_edit.audio = true;
    empty_edit.picture_delay_s = 0.5;
    cases.push_back({"an empty edit before the pictures", "mp4", empty_edit});
    fixture::RecordingSpec varying = spec("mp4", "libx264", 2);
    varying.ticks_hz = 90000;
    // Every fifth picture lasts twice as long, and every seventh half as long.
    varying.pts_of = [](int i) {
        return std::int64_t{3600} * (i + i / 5) - std::int64_t{1800} * (i / 7);
    };
    cases.push_back({"a frame rate that varies", "mp4", varying});
    return cases;
}

class RecordingPictures : public testing::TestWithParam<RecordingCase> {
protected:
    void SetUp() override {
        const RecordingCase& c = GetParam();
        if (!fixture::hasEncoder(c.spec.encoder))
            GTEST_SKIP() << "no " << c.spec.encoder << " encoder";
        path_ = QDir(playertest::scratchFolder())
                    .filePath(QString("clip.") + c.extension)
                    .toStdString();
        ASSERT_EQ(fixture::writeRecording(path_, c.spec), "");
        // FFmpeg decodes every picture, in the order they were written (its own stamps may
        // lie: in AVI with B-frames each picture gets the next one's, the last none).
        std::vector<Picture> decoded = playertest::decodedPictures(path_);
        std::sort(decoded.begin(), decoded.end(),
                  [](const Picture& a, const Picture& b) { return a.position_s < b.position_s; });
        ASSERT_GE(decoded.size() + 1, static_cast<std::size_t>(c.spec.frames));
        for (std::size_t i = 0; i < decoded.size(); ++i)
            ASSERT_EQ(decoded[i].index, c.spec.hidden_frames + static_cast<int>(i));
        probed_ = MediaProbe().Probe(path_);
        ASSERT_TRUE(probed_.ok) << probed_.error;
        // Picture i lies where it was written, counted from the first one shown, which the
        // probe measures as a decoder shows it.
        const auto pts_of = [&](int i) {
            return c.spec.pts_of ? static_cast<double>(c.spec.pts_of(i)) / c.spec.ticks_hz
                                 : static_cast<double>(i) / c.spec.fps;
        };
        for (int i = 0; i < c.spec.frames; ++i) {
            const int index = c.spec.hidden_frames + i;
            pictures_.push_back(
                {probed_.first_picture_s + pts_of(index) - pts_of(c.spec.hidden_frames), index});
        }
    }

    // The picture whose span holds position_s: the last one starting at or before it, the
    // first one before them all.
    std::size_t expectedAt(double position_s) const {
        std::size_t at = 0;
        for (std::size_t i = 0; i < pictures_.size(); ++i)
            if (timing::atOrBefore(pictures_[i].position_s, position_s))
                at = i;
        return at;
    }
    // Where picture i's span is half over.
    double middleOf(std::size_t i) const {
        const double end_s =
            i + 1 < pictures_.size() ? pictures_[i + 1].position_s : pictures_[i].position_s + 0.02;
        return (pictures_[i].position_s + end_s) / 2.0;
    }
    std::vector<std::size_t> pictureChoice() const {
        const std::size_t last = pictures_.size() - 1;
        const std::size_t key = static_cast<std::size_t>(GetParam().spec.keyframe_interval_frames);
        return {0, 1, key - 1, key, key + 1, 2 * key - 2, last - 1, last, key / 2, 3};
    }
    // The index the sink shows once the picture at position_s is on show, -1 when none comes.
    int shownAt(SteppedEngine& t, double position_s) {
        const double expected_s = pictures_[expectedAt(position_s)].position_s;
        if (!waitFor([&] { return std::abs(t.sink.position_s() - expected_s) < 1e-3; }, 2000))
            return -1;
        return t.sink.frameIndex();
    }
    int indexAt(double position_s) const { return pictures_[expectedAt(position_s)].index; }

    std::string path_;
    std::vector<Picture> pictures_;
    MediaProbe::Result probed_;
};

TEST_P(RecordingPictures, OpenedAndSoughtShowsThePictureWhoseSpanHoldsThePosition) {
    SteppedEngine t(QString::fromStdString(path_));
    ASSERT_TRUE(waitFor([&] { return t.shown_serial.load() >= 0; })) << "the first picture";
    EXPECT_EQ(shownAt(t, 0.0), indexAt(0.0)) << "opened";
    for (const std::size_t i : pictureChoice()) {
        for (const double at_s : {pictures_[i].position_s, middleOf(i)}) {
            ASSERT_TRUE(t.seek(at_s)) << "seek to " << at_s;
            EXPECT_EQ(t.sink.frameIndex(), indexAt(at_s)) << "sought to " << at_s;
            EXPECT_NEAR(t.sink.position_s(), pictures_[i].position_s, 1e-3) << at_s;
        }
    }
}

TEST_P(RecordingPictures, SteppedBothWaysEachStepShowsThePictureItNames) {
    SteppedEngine t(QString::fromStdString(path_));
    ASSERT_TRUE(waitFor([&] { return t.shown_serial.load() >= 0; })) << "the first picture";
    const std::size_t key = static_cast<std::size_t>(GetParam().spec.keyframe_interval_frames);
    const std::size_t last = pictures_.size() - 1;
    ASSERT_TRUE(t.seek(middleOf(key + 3)));
    std::vector<std::size_t> steps;
    for (std::size_t i = key + 2; i + 3 >= key; --i)
        steps.push_back(i);
    for (std::size_t i = key - 2; i <= key + 4; ++i)
        steps.push_back(i);
    for (const std::size_t i : {last, last - 1, last - 2, last - 1, last, std::size_t{2},
                                std::size_t{1}, std::size_t{0}, std::size_t{1}})
        steps.push_back(i);
    for (const std::size_t i : steps) {
        const double at_s = pictures_[i].position_s;
        t.timeline->moveTo(at_s, t.clock->now());
        t.engine.step(at_s);
        t.engine.timelineChanged();
        EXPECT_EQ(shownAt(t, at_s), pictures_[i].index) << "step to picture " << i;
    }
}

TEST_P(RecordingPictures, PausedAfterPlayingShowsThePictureAtThePausedInstant) {
    SteppedEngine t(QString::fromStdString(path_));
    ASSERT_TRUE(waitFor([&] { return t.shown_serial.load() >= 0; })) << "the first picture";
    for (const double from_s : {0.2, middleOf(GetParam().spec.keyframe_interval_frames)}) {
        ASSERT_TRUE(t.seek(from_s));
        t.run();
        // A little more than a third of a second, not on a picture's start.
        for (int tick = 0; tick < 37; ++tick) {
            t.clock->advance(0.01);
            t.engine.timelineChanged();
            playertest::spin(1);
        }
        t.timeline->hold(t.clock->now());
        t.engine.timelineChanged();
        const double paused_s = t.timeline->position_s(t.clock->now());
        EXPECT_EQ(shownAt(t, paused_s), indexAt(paused_s)) << "paused at " << paused_s;
        // A snapshot or a step from there starts with a seek to the paused position.
        ASSERT_TRUE(t.seek(paused_s));
        EXPECT_EQ(t.sink.frameIndex(), indexAt(paused_s)) << "sought to " << paused_s;
    }
}

// Frames are numbered from 0 at the first picture shown, in presentation order, whatever the frame
// rate does; go to #N lands on picture N, and the number said for the picture a step lands on is
// its own. Where the packets carry presentation stamps, their scan at open numbers the pictures;
// elsewhere (AVI) the frame rate does.
class NumberedPictures : public RecordingPictures {
protected:
    // Once the scan of the packets is done, where it runs.
    void waitForTheScan(SteppedEngine& t) {
        if (GetParam().spec.format != std::string("avi")) {
            ASSERT_TRUE(waitFor([&] { return t.engine.pictures().finished(); }));
            EXPECT_EQ(t.engine.pictures().size(), pictures_.size());
        }
    }
    // As go to reads "#N".
    double frameStart(SteppedEngine& t, long n) const {
        return t.engine.pictures().startOf(n).value_or(
            probed_.first_picture_s + static_cast<double>(n) / probed_.frame_rate_hz);
    }
    // As the grid plans a step.
    std::optional<stepping::Frame> stepFrom(SteppedEngine& t, double at_s, int frames) const {
        return stepping::stepFrom(t.engine.pictures().step(at_s, frames), at_s, frames,
                                  probed_.frame_rate_hz, probed_.first_picture_s,
                                  probed_.duration_s);
    }
    // Steps there and tells which picture came; -1 when none did.
    int stepTo(SteppedEngine& t, double at_s) {
        t.timeline->moveTo(at_s, t.clock->now());
        t.engine.step(at_s);
        t.engine.timelineChanged();
        return shownAt(t, at_s);
    }
};

TEST_P(NumberedPictures, GoneToAFrameNumberShowsThatPictureAndTheNumberSaidIsItsOwn) {
    SteppedEngine t(QString::fromStdString(path_));
    ASSERT_TRUE(waitFor([&] { return t.shown_serial.load() >= 0; })) << "the first picture";
    waitForTheScan(t);
    const int hidden = GetParam().spec.hidden_frames;
    for (const std::size_t n : pictureChoice()) {
        const double at_s = frameStart(t, static_cast<long>(n));
        ASSERT_TRUE(t.seek(at_s)) << "go to #" << n;
        EXPECT_EQ(t.sink.frameIndex(), hidden + static_cast<int>(n)) << "go to #" << n;
    }
    // Steps one frame either way from picture 30, across the key frame at 25.
    double at_s = pictures_[30].position_s;
    ASSERT_TRUE(t.seek(at_s));
    for (const int frames : {-1, -1, -1, -1, -1, -1, 1, 1, 1, 1, 1, 1, 1, 1}) {
        const std::optional<stepping::Frame> landing = stepFrom(t, at_s, frames);
        ASSERT_TRUE(landing);
        at_s = landing->start_s;
        EXPECT_EQ(stepTo(t, at_s), hidden + static_cast<int>(landing->number))
            << "stepped to " << at_s;
        EXPECT_EQ(indexAt(at_s), hidden + static_cast<int>(landing->number))
            << "stepped to " << at_s;
    }
}

TEST_P(NumberedPictures, SteppedPictureByPictureBothWaysEachStepShowsTheNextPicture) {
    SteppedEngine t(QString::fromStdString(path_));
    ASSERT_TRUE(waitFor([&] { return t.shown_serial.load() >= 0; })) << "the first picture";
    waitForTheScan(t);
    const int hidden = GetParam().spec.hidden_frames;
    const auto last = static_cast<long>(pictures_.size()) - 1;
    double at_s = pictures_[0].position_s;
    for (const int frames : {1, -1}) {
        for (long n = frames > 0 ? 1 : last - 1; n >= 0 && n <= last; n += frames) {
            const std::optional<stepping::Frame> landing = stepFrom(t, at_s, frames);
            ASSERT_TRUE(landing) << "a step to picture " << n;
            EXPECT_EQ(landing->number, n);
            EXPECT_NEAR(landing->start_s, pictures_[static_cast<std::size_t>(n)].position_s, 1e-3);
            at_s = landing->start_s;
            EXPECT_EQ(stepTo(t, at_s), hidden + n) << "stepped to " << at_s;
        }
        EXPECT_FALSE(stepFrom(t, at_s, frames))
            << "a step past the " << (frames > 0 ? "last" : "first") << " picture";
    }
}

// A phone held turned: its pictures come out upright, in the turned shape, in the cell, on a step
// and in a snapshot at the picture's own size.
class TurnedRecording : public testing::TestWithParam<int> {};

TEST_P(TurnedRecording, ShowsItsPicturesUprightInTheCellOnAStepAndInASnapshot) {
    const int turn = GetParam();
    fixture::RecordingSpec turned = spec("mp4", "libx264", 2);
    turned.frames = 30;
    turned.rotation_deg = turn;
    const QString path = QDir(playertest::scratchFolder()).filePath("turned.mp4");
    ASSERT_EQ(fixture::writeRecording(path.toStdString(), turned), "");
    const bool quarter = turn % 180 != 0;
    SteppedEngine t(path);
    ASSERT_TRUE(waitFor([&] { return t.shown_serial.load() >= 0; })) << "the first picture";
    // Pictures whose index reads otherwise when turned.
    ASSERT_TRUE(t.seek(11 / 25.0));
    EXPECT_EQ(t.sink.frameIndex(), 11);
    const QImage shown = t.sink.picture();
    EXPECT_EQ(shown.height() > shown.width(), quarter) << shown.width() << " x " << shown.height();
    t.timeline->moveTo(12 / 25.0, t.clock->now());
    const int step = t.engine.step(12 / 25.0);
    t.engine.timelineChanged();
    ASSERT_TRUE(waitFor([&] { return t.shown_serial.load() == step; }));
    EXPECT_EQ(t.sink.frameIndex(), 12);

    const int serial = t.engine.seek(13 / 25.0);
    std::atomic<bool> taken{false};
    QImage snapshot;
    t.engine.takePicture(serial, [&](QImage picture, double) {
        snapshot = std::move(picture);
        taken = true;
    });
    ASSERT_TRUE(waitFor([&] { return taken.load(); }));
    const QSize own =
        quarter ? QSize(turned.height, turned.width) : QSize(turned.width, turned.height);
    EXPECT_EQ(snapshot.size(), own);
    const QImage rgb = snapshot.convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(fixture::frameIndexAt(rgb.constBits(), static_cast<int>(rgb.bytesPerLine()), 4,
                                    rgb.width(), rgb.height()),
              13);
}

// A grey card recorded in 8, 10 and 12 bits, 4:2:0, 4:2:2 and 4:4:4, full range and limited range,
// reads as the same grey in the cell and in a snapshot.
struct GreyCard {
    const char* what;
    const char* encoder;
    const char* pixel_format;
    bool full_range;
};

class GreyCardRecording : public testing::TestWithParam<GreyCard> {};

TEST_P(GreyCardRecording, ReadsTheSameGreyInTheCellAndInASnapshot) {
    const GreyCard& card = GetParam();
    if (!fixture::hasEncoder(card.encoder))
        GTEST_SKIP() << "no " << card.encoder << " encoder";
    constexpr int kGrey = 200;
    fixture::RecordingSpec grey = spec("matroska", card.encoder);
    grey.frames = 5;
    grey.pixel_format = card.pixel_format;
    grey.full_range = card.full_range;
    grey.grey = kGrey;
    const QString path = QDir(playertest::scratchFolder()).filePath("grey.mkv");
    ASSERT_EQ(fixture::writeRecording(path.toStdString(), grey), "");
    SteppedEngine t(path);
    ASSERT_TRUE(waitFor([&] { return t.shown_serial.load() >= 0; })) << "the first picture";
    const QImage shown = t.sink.picture();
    ASSERT_FALSE(shown.isNull());
    const QRgb centre = shown.pixel(shown.width() / 2, shown.height() / 2);
    EXPECT_NEAR(qRed(centre), kGrey, 4);
    EXPECT_NEAR(qGreen(centre), kGrey, 4);
    EXPECT_NEAR(qBlue(centre), kGrey, 4);

    std::atomic<bool> taken{false};
    QImage snapshot;
    t.engine.takePicture(t.shown_serial.load(), [&](QImage picture, double) {
        snapshot = std::move(picture);
        taken = true;
    });
    ASSERT_TRUE(waitFor([&] { return taken.load(); }));
    ASSERT_FALSE(snapshot.isNull());
    EXPECT_NEAR(qGray(snapshot.pixel(snapshot.width() / 2, snapshot.height() / 2)), kGrey, 4);
}

INSTANTIATE_TEST_SUITE_P(
    Depths, GreyCardRecording,
    testing::Values(GreyCard{"H264limited", "libx264", "yuv420p", false},
                    GreyCard{"H264yuvj", "libx264", "yuvj420p", true},
                    GreyCard{"H264fullRange422", "libx264", "yuv422p", true},
                    GreyCard{"H264limited444", "libx264", "yuv444p", false},
                    GreyCard{"H264tenBitsFullRange", "libx264", "yuv420p10le", true},
                    GreyCard{"HEVCtenBitsLimited", "libx265", "yuv420p10le", false},
                    GreyCard{"HEVCtenBitsFullRange", "libx265", "yuv420p10le", true},
                    GreyCard{"HEVCtenBits422", "libx265", "yuv422p10le", true},
                    GreyCard{"HEVCtwelveBits444FullRange", "libx265", "yuv444p12le", true},
                    GreyCard{"HEVCtwelveBits420Limited", "libx265", "yuv420p12le", false}),
    [](const testing::TestParamInfo<GreyCard>& info) { return std::string(info.param.what); });

// The recordings of today's cameras and recorders beside the tests (SOURCES.md says what each
// holds): each opens, seeks and steps back onto the picture FFmpeg's stamps put at the position,
// shown upright.
class TodaysRecording : public testing::TestWithParam<const char*> {};

TEST_P(TodaysRecording, SeeksAndStepsOntoThePictureAtThePositionUpright) {
    const QDir root(QStringLiteral(TESSARLINE_SHARED_MEDIA "/today"));
    if (!root.exists("SOURCES.md"))
        GTEST_SKIP() << "no recordings at " << root.path().toStdString();
    const std::string path = root.filePath(GetParam()).toStdString();
    const MediaProbe::Result probed = MediaProbe().Probe(path);
    ASSERT_TRUE(probed.ok) << probed.error;
    std::vector<Picture> pictures = playertest::decodedPictures(path);
    ASSERT_GE(pictures.size(), 4u);
    std::sort(pictures.begin(), pictures.end(),
              [](const Picture& a, const Picture& b) { return a.position_s < b.position_s; });
    SteppedEngine t(QString::fromStdString(path));
    ASSERT_TRUE(waitFor([&] { return t.shown_serial.load() >= 0; }, 10000)) << "the first picture";
    const QImage first = t.sink.picture();
    const bool upright_tall =
        (probed.rotation_deg % 180 != 0) == (probed.width_px > probed.height_px);
    EXPECT_EQ(first.height() > first.width(), upright_tall && probed.width_px != probed.height_px)
        << first.width() << " x " << first.height();
    for (const double fraction : {0.37, 0.81}) {
        const auto i =
            static_cast<std::size_t>(fraction * static_cast<double>(pictures.size() - 1));
        const double at_s = (pictures[i].position_s + pictures[i + 1].position_s) / 2.0;
        ASSERT_TRUE(t.seek(at_s)) << "seek to " << at_s;
        EXPECT_NEAR(t.sink.position_s(), pictures[i].position_s, 1e-3) << "seek to " << at_s;
        const double back_s = pictures[i - 1].position_s;
        t.timeline->moveTo(back_s, t.clock->now());
        t.engine.step(back_s);
        t.engine.timelineChanged();
        EXPECT_TRUE(waitFor([&] { return std::abs(t.sink.position_s() - back_s) < 1e-3; }, 10000))
            << "step back to " << back_s << ", showing " << t.sink.position_s();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Recorders, TodaysRecording,
    testing::Values(
        "androidx-media/pixel7_videoOnly_cleaned.mp4", "androidx-media/portrait_4k60.mp4",
        "androidx-media/pixel-motion-photo-2-hevc-tracks.mp4", "androidx-media/dolbyVision-hdr.MOV",
        "androidx-media/sample_edit_list.mp4", "androidx-media/sample_sef_slow_motion.mp4",
        "androidx-media/sowt-with-video.mov", "androidx-media/trim_optimization_failure.mp4",
        "androidx-media/sample_h264.ts", "androidx-media/sample_h265.ts",
        "androidx-media/sample.mkv", "androidx-media/sample.avi",
        "metadata-extractor-images/MVI_4823.AVI", "metadata-extractor-images/100_0306.AVI",
        "metadata-extractor-images/with-gps.mov", "gpmf-parser/karma.mp4",
        "gpmf-parser/max-heromode.mp4"));

INSTANTIATE_TEST_SUITE_P(Turns, TurnedRecording, testing::Values(90, 180, 270));

std::string caseName(const testing::TestParamInfo<RecordingCase>& info) {
    return playertest::caseName(info.param.what);
}

INSTANTIATE_TEST_SUITE_P(Recorders, RecordingPictures, testing::ValuesIn(cases()), caseName);
INSTANTIATE_TEST_SUITE_P(Recorders, NumberedPictures, testing::ValuesIn(cases()), caseName);

} // namespace
