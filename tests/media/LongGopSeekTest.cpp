// The engine on H.264 with B-frames and one key frame in a long stretch, as recorders write it:
// a seek far from the key frame before it leaves the frames nothing references before its target
// undecoded, and still shows exactly the picture that decoding every frame gives; so does the
// first step back from there.
#include "MediaProbe.h"
#include "PlayerTestSupport.h"
#include "RecordingFixture.h"
#include "SteppedEngine.h"

#include <QDir>
#include <QImage>
#include <gtest/gtest.h>
#include <map>
#include <string>

namespace {

using playertest::waitFor;

constexpr int kFps = 25;
constexpr int kFrames = 150;
// Far from the only key frame, at the first picture.
constexpr int kTarget = 120;

const fixture::RecordingSpec kLongGop{.format = "mp4",
                                      .encoder = "libx264",
                                      .width = 176,
                                      .height = 144,
                                      .fps = kFps,
                                      .frames = kFrames,
                                      .b_frames = 2,
                                      .fixed_b_frames = true,
                                      .drifting_pattern = true,
                                      .keyframe_interval_frames = kFrames};

} // namespace

TEST(LongGopSeek, LandsOnTheExactPictureDecodingFewerFrames) {
    if (!fixture::hasEncoder("libx264"))
        GTEST_SKIP() << "no libx264 encoder";
    const std::string path =
        QDir(playertest::scratchFolder()).filePath("long_gop.mp4").toStdString();
    ASSERT_EQ(fixture::writeRecording(path, kLongGop), "");
    const MediaProbe::Result probed = MediaProbe().Probe(path);
    ASSERT_TRUE(probed.ok) << probed.error;
    const auto startOf = [&](int frame) {
        return probed.first_picture_s + static_cast<double>(frame) / kFps;
    };

    // The pictures as played from the key frame, every frame decoded on the way: around the
    // target a reference, a B-frame others refer to and one nothing refers to, whichever is which.
    std::map<int, QImage> played;
    {
        SteppedEngine t(QString::fromStdString(path));
        ASSERT_TRUE(waitFor([&] { return t.shown_serial.load() >= 0; })) << "the first picture";
        ASSERT_TRUE(t.seek(startOf(0)));
        t.run();
        for (int frame = 1; frame <= kTarget + 2; ++frame) {
            ASSERT_TRUE(t.step(1.0 / kFps)) << "frame " << frame;
            if (frame >= kTarget - 1)
                played[frame] = t.sink.picture();
        }
        ASSERT_EQ(t.sink.frameIndex(), kTarget + 2);
    }

    SteppedEngine t(QString::fromStdString(path));
    ASSERT_TRUE(waitFor([&] { return t.shown_serial.load() >= 0; })) << "the first picture";
    for (int target = kTarget; target <= kTarget + 2; ++target) {
        playertest::spin(50);
        const std::int64_t decoded_before = t.decoded();
        // Within the target's span, not at its start: the frame before it is the last left out.
        ASSERT_TRUE(t.seek(startOf(target) + 0.5 / kFps));
        EXPECT_EQ(t.sink.frameIndex(), target);
        EXPECT_TRUE(t.sink.picture() == played[target])
            << "the picture sought to at " << target << " differs from the played one";
        // Decoding every frame from the key frame to the target decodes target + 1 of them, and
        // the seek's stock a few after it; two frames in three are B-frames here, half of them
        // referred to by none.
        const std::int64_t decoded = t.decoded_when_shown.load() - decoded_before;
        EXPECT_LT(decoded, target * 4 / 5) << decoded << " frames decoded up to " << target;
    }

    ASSERT_EQ(t.stepTo(startOf(kTarget + 1)), kTarget + 1);
    ASSERT_EQ(t.stepTo(startOf(kTarget)), kTarget);
    ASSERT_EQ(t.stepTo(startOf(kTarget - 1)), kTarget - 1);
    EXPECT_TRUE(t.sink.picture() == played[kTarget - 1])
        << "the picture stepped back to differs from the played one";
}
