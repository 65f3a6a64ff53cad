// Real recordings made by the format's own encoders: every file with video opens, seeks to the
// exact frame (checked against a straight decode from the start) and plays to its end.
#include "FfmpegPtr.h"
#include "MediaInput.h"
#include "MediaTime.h"
#include "PlayerTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace playertest;

namespace {

// Compares the picture the player hands its sink with one decoded directly through FFmpeg from the
// first packet of the same file. The parameterised test opens one recording per instance, seeks to
// two places, fetches the reference for each and measures the mean byte difference, then plays the
// last stretch and checks the order of the final states. Two separate tests cover a protected
// file, which must end in an error text, and a file with sound only. The folder of recordings is
// fixed at compile time, and without it the tests skip instead of failing.
QString mediaFolder() {
    return QStringLiteral(TESSARLINE_SHARED_MEDIA);
}

// The picture a plain decode from the start shows at position_s: the last frame starting at or
// before it, converted to RGB32 at its own size.
QImage referencePicture(const QString& path, double position_s) {
    // A null image stands for every failure here: the file or its decoder does not open, there is
    // no video stream, or no frame comes out. The caller asserts against it before comparing.
    MediaInput input;
    if (!input.open(path.toLocal8Bit().constData()).empty())
        return {};
    const int index = input.bestStream(AVMEDIA_TYPE_VIDEO);
    MediaInput::Stream stream;
    if (index < 0 || !input.openDecoder(index, stream).empty())
        return {};
    AVCodecContext* codec = stream.codec.get();
    const double start_s = input.start_s();
    auto packet = ffmpeg::makePacket();
    auto frame = ffmpeg::makeFrame();
    auto best = ffmpeg::makeFrame();
    bool have_best = false;
    bool done = false;
    bool flushing = false;
    // Each turn feeds at most one packet and then takes out all the frames that are ready, since a
    // packet may yield none or several.
    while (!done) {
        if (!flushing) {
            if (av_read_frame(input.context(), packet.get()) < 0) {
                flushing = true;
                // The null packet makes the decoder give up the frames it still holds; without it
                // a position near the end would yield too early a picture. The flag keeps it from
                // being sent twice.
                avcodec_send_packet(codec, nullptr);
            } else {
                if (packet->stream_index == index)
                    avcodec_send_packet(codec, packet.get());
                av_packet_unref(packet.get());
            }
        }
        for (;;) {
            // "Needs more input" is a negative code too: it leaves only this inner loop, so the
            // next packet is read. End of stream also ends the outer one.
            const int rc = avcodec_receive_frame(codec, frame.get());
            if (rc == AVERROR_EOF)
                done = true;
            if (rc < 0)
                break;
            const double at_s =
                ffmpeg::secondsOf(ffmpeg::timestampOf(*frame), stream.time_base, start_s);
            // Frames come out in display order, so the first one past the position ends the search
            // and the one kept before it is the answer. Half a millisecond absorbs rounding: for
            // 3.7 s a frame at 3.7004 is still taken, one at 3.74 is not. A position before the
            // first frame yields that first frame.
            if (at_s > position_s + 0.0005 && have_best) {
                done = true;
                break;
            }
            // The move overwrites its target without releasing it, so the older picture has to be
            // let go first.
            av_frame_unref(best.get());
            av_frame_move_ref(best.get(), frame.get());
            have_best = true;
        }
    }
    if (!have_best)
        return {};
    // swscale's vector code may write a little past a row of odd width: convert into a taller
    // image and hand back the frame's part.
    QImage image(best->width, best->height + 2, QImage::Format_RGB32);
    ffmpeg::ScalerPtr scaler(sws_getContext(
        best->width, best->height, static_cast<AVPixelFormat>(best->format), best->width,
        best->height, AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr));
    // RGB32 is packed into a single plane, so the other three pointers and strides stay empty.
    uint8_t* planes[4] = {image.bits(), nullptr, nullptr, nullptr};
    const int strides[4] = {static_cast<int>(image.bytesPerLine()), 0, 0, 0};
    sws_scale(scaler.get(), best->data, best->linesize, 0, best->height, planes, strides);
    return image.copy(0, 0, best->width, best->height);
}

double meanDifference(const QImage& a, const QImage& b) {
    // 255 is the largest mean a byte difference can reach, so a wrong size fails any sensible
    // limit.
    if (a.size() != b.size())
        return 255.0;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar* row_a = a.constScanLine(y);
        const uchar* row_b = b.constScanLine(y);
        for (int x = 0; x < a.width() * 4; ++x)
            sum += std::abs(int(row_a[x]) - int(row_b[x]));
    }
    // The mean runs over all four bytes of a pixel: one channel off by 4 everywhere, the rest
    // equal, gives 1.0.
    return sum / (double(a.width()) * a.height() * 4);
}

class RealFile : public testing::TestWithParam<const char*> {
protected:
    // Only the folder is checked: a single recording missing from an existing folder is not
    // skipped.
    void SetUp() override {
        if (!QDir(mediaFolder()).exists())
            GTEST_SKIP() << "no shared media folder";
    }
    QString path() const { return QDir(mediaFolder()).filePath(GetParam()); }
};

} // namespace

TEST_P(RealFile, OpensSeeksExactlyAndPlaysToItsEnd) {
    TestPlayer t;
    ASSERT_TRUE(t.open(path()));
    ASSERT_EQ(t.player.playState(), PlayState::Stopped) << t.player.errorString().toStdString();
    // Stopped alone does not prove success, as a file that fails to open ends there too; the
    // length and the first picture do.
    ASSERT_GT(t.player.duration(), 0.5);
    ASSERT_TRUE(waitFor([&] { return t.sink.pictures() > 0; })) << "the first picture is shown";

    for (double fraction : {0.37, 0.81}) {
        const double target_s = t.player.duration() * fraction;
        // Counted before the seek, so that a picture already on show cannot satisfy the wait.
        const int before = t.sink.pictures();
        t.player.setCurrentPosition(target_s);
        ASSERT_TRUE(waitFor([&] { return t.sink.pictures() > before; })) << target_s;
        spin(50);
        const QImage expected = referencePicture(path(), target_s);
        ASSERT_FALSE(expected.isNull());
        EXPECT_LT(meanDifference(t.sink.picture(), expected), 1.0)
            << "seek to " << target_s << " shows picture at " << t.sink.position_s() << ", "
            << t.sink.picture().width() << "x" << t.sink.picture().height() << " for "
            << expected.width() << "x" << expected.height();
    }

    // Playing only the last 1.2 s keeps long recordings quick; one of 0.8 s would give -0.4 and
    // starts at 0 instead.
    t.player.setCurrentPosition(std::max(0.0, t.player.duration() - 1.2));
    t.player.play();
    ASSERT_TRUE(waitFor([&] { return t.player.playState() == PlayState::Stopped; }, 6000));
    // Guards the index below, which would wrap around with fewer than two states.
    ASSERT_GE(t.states.size(), 2u);
    EXPECT_EQ(t.states[t.states.size() - 2], PlayState::MediaEnded);
    EXPECT_EQ(t.player.currentPosition(), 0.0);
}

// Paths are relative to the media folder. Instances are numbered by their place in the list, so an
// insertion renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    Recordings, RealFile,
    testing::Values(
        "dotnet-wpf-test/30SecondsOfRed.wmv", "dotnet-wpf-test/b10g10r10.wmv",
        "dotnet-wpf-test/ball.wmv", "dotnet-wpf-test/red2SecondsGreen30.wmv",
        "dotnet-wpf-test/shuttle.wmv", "fate-suite/wmv8_x8intra.wmv", "file-type/fixture.asf",
        "mono-moon/ElephantsDream.en_fr.wmv", "mono-moon/big-streamed-markers.wmv",
        "mono-moon/elephants-dream-320x180-first-minute.wmv",
        "mono-moon/embedded-script-commands.wmv", "mono-moon/timecode-long-with-audio.wmv",
        "mono-moon/timecode-long.wmv", "mono-moon/timecode-mini-caption-all.wmv",
        "mono-moon/timecode-short-caption-1.wmv", "mono-moon/timecode-short-mpeg4.wmv",
        "mono-moon/timecode-short-vc1-adv.wmv", "mono-moon/timecode-short-vc1-main.wmv",
        "mono-moon/timecode-short-vc1-simple.wmv", "mono-moon/timecode-short-wmv7.wmv",
        "mono-moon/timecode-short-wmv8.wmv", "mono-moon/timecode-short-wmv9.wmv",
        "mono-moon/timecode-short-wmv9src.wmv", "mono-moon/timecode-short.wmv",
        "ms-windows-classic-samples/TallShip-medium.wmv", "ms-windows-classic-samples/glass.wmv",
        "ms-windows-classic-samples/seattle.wmv", "ms-windows-classic-samples/smooth.wmv",
        "ms-wpf-samples/bee.wmv", "ms-wpf-samples/day7.wmv", "ms-wpf-samples/intro.wmv",
        "ms-wpf-samples/msdn_news.wmv", "ms-wpf-samples/numbers.wmv", "ms-wpf-samples/xbox.wmv"));

TEST(RealFiles, DrmProtectedFileFailsCleanly) {
    const QString path = QDir(mediaFolder()).filePath("fate-suite/wmv_drm.wmv");
    // A plain test does not run the fixture's SetUp, so it looks for its own file.
    if (!QFileInfo::exists(path))
        GTEST_SKIP() << "no shared media folder";
    TestPlayer t;
    ASSERT_TRUE(t.open(path));
    EXPECT_EQ(t.player.playState(), PlayState::Stopped);
    EXPECT_TRUE(t.player.errorString().contains("DRM")) << t.player.errorString().toStdString();
    EXPECT_EQ(t.sink.pictures(), 0);
}

TEST(RealFiles, SoundOnlyFilePlaysOnTheClockToItsEnd) {
    const QString path = QDir(mediaFolder()).filePath("ms-windows-classic-samples/rendering.asf");
    if (!QFileInfo::exists(path))
        GTEST_SKIP() << "no shared media folder";
    TestPlayer t;
    ASSERT_TRUE(t.open(path));
    ASSERT_EQ(t.player.playState(), PlayState::Stopped);
    EXPECT_TRUE(t.player.hasAudio());
    EXPECT_TRUE(t.player.videoSize().isEmpty());
    // The header's duration runs about a second past the last sound packet.
    t.player.setCurrentPosition(t.player.duration() - 3.0);
    // From 3 s before the end, 300 ms of playing must gain more than 0.1 s, which leaves room for
    // a slow start. About 2.7 s then remain, within the 4 s wait.
    t.player.play();
    spin(300);
    EXPECT_GT(t.player.currentPosition(), t.player.duration() - 2.9);
    EXPECT_TRUE(waitFor([&] { return t.player.playState() == PlayState::Stopped; }, 4000));
    EXPECT_GT(t.player.statistics().audio_frames_decoded, 0);
}
