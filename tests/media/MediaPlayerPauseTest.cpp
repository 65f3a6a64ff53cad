// A player paused by a grid put on the paused instant without a seek: kept where its picture on
// show spans the instant, with nothing decoded again and playing on at once; refused otherwise.
#include "PictureBudget.h"
#include "PlayerTestSupport.h"

#include <gtest/gtest.h>

using namespace playertest;

namespace {

QString longGop() {
    fixture::WmvSpec spec;
    spec.width = 176;
    spec.height = 144;
    spec.fps = 25;
    spec.duration_s = 12.0;
    spec.keyframe_interval_frames = 250;
    spec.audio = false;
    return fixturePath("pause_long_gop", spec);
}

TEST(MediaPlayerPause, APictureSpanningThePositionIsKeptWithNothingDecodedAgain) {
    struct Case {
        const char* name;
        double from_picture_s; // the position asked for, from the start of the picture on show
        bool kept;
    };
    const Case cases[] = {
        {"its start", 0.0, true},
        {"within its frame", 0.02, true},
        {"the next frame", 0.05, false},
        {"before it", -0.02, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestPlayer t;
        ASSERT_TRUE(t.open(longGop()));
        t.player.play();
        spin(1500);
        t.player.pause();
        spin(100);
        const double picture_s = t.sink.position_s();
        const int frame = t.sink.frameIndex();
        const double held_s = t.player.currentPosition();
        const PlaybackStatistics before = t.player.statistics();
        EXPECT_EQ(t.player.keepPictureAt(picture_s + c.from_picture_s), c.kept);
        EXPECT_DOUBLE_EQ(t.player.currentPosition(),
                         c.kept ? picture_s + c.from_picture_s : held_s);
        spin(300);
        const PlaybackStatistics after = t.player.statistics();
        EXPECT_EQ(after.seeks, before.seeks);
        EXPECT_LE(after.video_frames_decoded - before.video_frames_decoded,
                  static_cast<std::int64_t>(PictureBudget::kHeldPicturesAhead));
        EXPECT_EQ(t.sink.frameIndex(), frame) << "the picture on show changed";
        if (!c.kept)
            continue;
        // The pictures decoded after it were kept: it moves on from them, not from a seek.
        t.player.play();
        EXPECT_TRUE(waitFor([&] { return t.sink.frameIndex() > frame; }));
        EXPECT_EQ(t.player.statistics().seeks, before.seeks);
    }
}

TEST(MediaPlayerPause, NotKeptAfterAStepNorWhilePlaying) {
    TestPlayer t;
    ASSERT_TRUE(t.open(longGop()));
    t.player.play();
    spin(500);
    EXPECT_FALSE(t.player.keepPictureAt(t.player.currentPosition())) << "playing";
    t.player.pause();
    t.player.stepTo(2.0);
    ASSERT_TRUE(waitFor([&] { return t.player.isPositionShown(); }));
    EXPECT_FALSE(t.player.keepPictureAt(2.0)) << "the pictures after a step are not decoded";
}

} // namespace
