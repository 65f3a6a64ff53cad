// The engine on its own, on a clock the test steps: sound switched on while playing starts at the
// picture, checked on the decoded samples with no audio device; decoding ahead waits for a turn
// while a seek's picture and a player low on pictures do not, and a held one waits for other
// players' seeks; a seek is under way until its picture is queued and reports its first pictures
// once; a seek decodes from the key frame nearest its target.
#include "PlaybackEngine.h"

#include "DecodeAheadTurns.h"
#include "EventLoopWait.h"
#include "ManualClock.h"
#include "PlayerTestSupport.h"
#include "RecordingSink.h"
#include "SteppedEngine.h"
#include "WakeBatch.h"

#include <QAudioFormat>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <mutex>
#include <vector>

using testsupport::spin;
using testsupport::waitFor;

namespace {

// The loudest sample in what the ring plays from the timeline's position on.
int loudestSampleHeard(AudioRing& ring, double seconds) {
    const QAudioFormat& format = ring.format();
    std::vector<char> bytes(static_cast<std::size_t>(seconds * format.sampleRate()) *
                            static_cast<std::size_t>(format.bytesPerFrame()));
    const qint64 got = ring.drain(bytes.data(), static_cast<qint64>(bytes.size()));
    int loudest = 0;
    for (qint64 i = 0; i + 1 < got; i += 2) {
        std::int16_t sample = 0;
        std::memcpy(&sample, bytes.data() + i, sizeof sample);
        loudest = std::max(loudest, std::abs(int(sample)));
    }
    return loudest;
}

// A small fixture of the given length, with a key frame every so many frames.
fixture::WmvSpec smallSpec(double duration_s, int keyframe_interval_frames) {
    fixture::WmvSpec spec;
    spec.width = 176;
    spec.height = 144;
    spec.duration_s = duration_s;
    spec.keyframe_interval_frames = keyframe_interval_frames;
    return spec;
}

// Other players hold every turn: nothing is decoded ahead.
std::vector<DecodeAheadTurns::Turn> takeEveryTurn() {
    std::vector<DecodeAheadTurns::Turn> turns(static_cast<std::size_t>(DecodeAheadTurns::turns()));
    for (DecodeAheadTurns::Turn& turn : turns)
        EXPECT_TRUE(turn.take(std::chrono::seconds(1)));
    return turns;
}

} // namespace

TEST(PlaybackEngine, SoundSwitchedOnWhilePlayingStartsAtThePicture) {
    fixture::WmvSpec spec = smallSpec(12.0, 250);
    spec.audio_rate_hz = 22050;
    spec.audio_channels = 1;
    const QString path = playertest::fixturePath("engine_sound", spec);
    ASSERT_FALSE(path.isEmpty());

    auto clock = std::make_shared<ManualClock>();
    auto timeline = std::make_shared<Timeline>();
    std::atomic<bool> opened{false};
    PlaybackEngine::Events events;
    events.opened = [&opened](const MediaInfo&) { opened = true; };
    events.failed = [](const std::string&) {};
    events.ended = [](int) {};
    PlaybackEngine engine(path.toStdString(), timeline, SteppedEngine::stereo16(), false, events,
                          clock);
    ASSERT_TRUE(waitFor([&] { return opened.load(); }));

    // Muted, playing from 2 s on: the clock is stepped as time would pass, so reading runs
    // seconds ahead of the picture, as it does in a grid.
    timeline->moveTo(2.0, clock->now());
    engine.seek(2.0);
    timeline->run(clock->now());
    engine.timelineChanged();
    for (int step = 0; step < 30; ++step) {
        spin(15);
        clock->advance(0.1);
        engine.timelineChanged();
    }
    const double picture_s = timeline->position_s(clock->now());
    ASSERT_NEAR(picture_s, 5.0, 1e-6);

    engine.setAudioEnabled(true);
    auto ring = engine.audioRing();
    ASSERT_TRUE(waitFor([&] { return ring->queued_s() >= 0.25; }))
        << "sound is decoded once it is switched on";
    const std::optional<double> head_s = ring->headPosition_s();
    ASSERT_TRUE(head_s);
    // No device drains the ring, so the engine drops what the clock has passed; the first sound
    // left starts within a packet of the picture, not where reading has got to.
    EXPECT_LE(*head_s, picture_s + 0.001);
    EXPECT_GE(*head_s, picture_s - AudioRing::kToleranceSeconds - 0.2);
    // The fixture's tone is there at the picture's position, not silence padding ahead of it.
    EXPECT_GT(loudestSampleHeard(*ring, 0.1), 1000);
}

TEST(PlaybackEngine, DecodingAheadWaitsForATurnButASeekAndAPlayerLowOnPicturesDoNot) {
    fixture::WmvSpec spec = smallSpec(6.0, 12);
    spec.audio = false;
    const QString path = playertest::fixturePath("engine_turns", spec);
    ASSERT_FALSE(path.isEmpty());

    std::vector<DecodeAheadTurns::Turn> others = takeEveryTurn();
    SteppedEngine t(path);
    ASSERT_TRUE(waitFor([&] { return t.opened.load(); }));

    // Held: the seek's picture and the few after it come without a turn; the rest of the held
    // stock waits until the turns are given back.
    const std::int64_t before_seek = t.decoded();
    ASSERT_TRUE(t.seek(2.0));
    EXPECT_NEAR(t.sink.position_s(), 2.0, 0.001);
    spin(200);
    const std::int64_t decoded_held = t.decoded();
    // 2 s is a key frame; one frame past the target tells its picture is the one.
    EXPECT_GE(decoded_held - before_seek,
              static_cast<std::int64_t>(PlaybackEngine::kPicturesNeededSoon));
    spin(100);
    EXPECT_EQ(t.decoded(), decoded_held);
    others.clear();
    EXPECT_TRUE(waitFor([&] {
        return t.decoded() >=
               decoded_held + static_cast<std::int64_t>(PlaybackEngine::kHeldPicturesAhead -
                                                        PlaybackEngine::kPicturesNeededSoon);
    })) << "the held player's stock waited for a turn";

    // Running, it decodes what it needs soon without one: the pictures keep up with the clock.
    others = takeEveryTurn();
    t.timeline->run(t.clock->now());
    t.engine.timelineChanged();
    for (int step = 0; step < 25; ++step) {
        t.clock->advance(0.04);
        t.engine.timelineChanged();
        ASSERT_TRUE(waitFor([&] { return t.sink.position_s() >= 2.0 + 0.04 * step - 0.001; }, 2000))
            << "at step " << step;
    }
}

// The file's index lands a seek up to a second before its target (an entry a second), often a
// key frame or more before the one nearest it: the pictures from there to the target would all
// be decoded before the seek's picture. Decoding starts at the last key frame at or before it.
TEST(PlaybackEngine, ASeekDecodesFromTheLastKeyFrameBeforeItsTarget) {
    fixture::WmvSpec spec = smallSpec(8.0, 12);
    spec.audio = false; // the pictures then start at 0
    const QString path = playertest::fixturePath("engine_key_frames", spec);
    ASSERT_FALSE(path.isEmpty());
    const std::vector<DecodeAheadTurns::Turn> others = takeEveryTurn();
    SteppedEngine t(path);
    ASSERT_TRUE(waitFor([&] { return t.shown_serial.load() >= 0; })) << "the first picture";
    spin(100);
    for (const double target_s : {3.0, 4.8, 5.0, 6.96, 1.52}) {
        const int frame = static_cast<int>(std::lround(target_s * spec.fps));
        const int from_key = frame % spec.keyframe_interval_frames;
        const std::int64_t before = t.decoded();
        ASSERT_TRUE(t.seek(target_s)) << target_s;
        spin(100);
        // The frames from the key frame to the target's, and the few after it that a player
        // decodes without a turn.
        EXPECT_LE(t.decoded() - before,
                  from_key + 1 + static_cast<int>(PlaybackEngine::kPicturesNeededSoon))
            << target_s;
        EXPECT_NEAR(t.sink.position_s(), frame / static_cast<double>(spec.fps), 0.021) << target_s;
    }
}

// A seek is under way, keeping other players' decoding ahead back, from the call until its
// picture is queued or none will come (the input ended first, the engine was closed). Each seek
// reports its stock once: its first pictures decoded, or the end.
TEST(PlaybackEngine, ASeekIsUnderWayUntilItsPictureIsQueuedAndReportsItsStockOnce) {
    fixture::WmvSpec spec = smallSpec(6.0, 12);
    spec.audio = false;
    const QString path = playertest::fixturePath("engine_seeks_under_way", spec);
    ASSERT_FALSE(path.isEmpty());
    const auto settled = [] { return DecodeAheadTurns::seeksUnderWay() == 0; };
    {
        SteppedEngine t(path);
        ASSERT_TRUE(waitFor([&] { return t.shown_serial.load() >= 0; })) << "the first picture";
        EXPECT_EQ(DecodeAheadTurns::seeksUnderWay(), 0) << "opening is not a seek";

        struct Case {
            std::vector<double> targets_s; // sought one right after the other
            const char* what;
        };
        for (const Case& c :
             {Case{{2.0}, "one seek"}, Case{{2.5, 3.0, 3.5}, "seeks in a row count once"},
              Case{{5.96}, "the last picture: the input ends before the stock"}}) {
            int serial = -1;
            for (const double target_s : c.targets_s) {
                t.timeline->moveTo(target_s, t.clock->now());
                serial = t.engine.seek(target_s);
            }
            // 0 when the video thread got there before this one looked.
            EXPECT_LE(DecodeAheadTurns::seeksUnderWay(), 1) << c.what;
            ASSERT_TRUE(waitFor([&] { return t.shown_serial.load() == serial; })) << c.what;
            EXPECT_TRUE(waitFor(settled)) << c.what;
            ASSERT_TRUE(waitFor([&] {
                const std::vector<int> stocked = t.stockedSerials();
                return std::find(stocked.begin(), stocked.end(), serial) != stocked.end();
            })) << c.what;
            spin(100);
            // A seek overtaken by a newer one may have got there first.
            const std::vector<int> stocked = t.stockedSerials();
            EXPECT_EQ(std::count(stocked.begin(), stocked.end(), serial), 1) << c.what;
            EXPECT_EQ(stocked.back(), serial) << c.what;
            {
                std::lock_guard lock(t.stocked_mutex);
                t.stocked.clear();
            }
        }
        t.timeline->moveTo(1.0, t.clock->now());
        t.engine.seek(1.0);
    }
    EXPECT_EQ(DecodeAheadTurns::seeksUnderWay(), 0) << "an engine closed mid-seek";
}

// While another player decodes its way to a seek's picture, a held one decodes its own seek's
// picture but not the pictures after it, which it needs only once the grid starts.
TEST(PlaybackEngine, AHeldPlayersStockWaitsForOtherPlayersSeeks) {
    fixture::WmvSpec spec = smallSpec(6.0, 12);
    spec.audio = false;
    const QString path = playertest::fixturePath("engine_turns", spec);
    ASSERT_FALSE(path.isEmpty());
    SteppedEngine t(path);
    ASSERT_TRUE(waitFor([&] { return t.shown_serial.load() >= 0; })) << "the first picture";
    // The held stock at the start is complete: nothing more is decoded for it.
    ASSERT_TRUE(waitFor([&] {
        return t.decoded() >= static_cast<std::int64_t>(PlaybackEngine::kHeldPicturesAhead);
    })) << t.decoded();
    spin(100);

    DecodeAheadTurns::seekBegan(); // another player's
    const std::int64_t before = t.decoded();
    ASSERT_TRUE(t.seek(1.92)); // a key frame
    spin(20);
    const std::int64_t decoded = t.decoded() - before;
    // Only valid within the time seeks keep turns back.
    ASSERT_TRUE(DecodeAheadTurns::seeksFirst()) << "the machine was too slow to tell";
    // Its picture, the one after it that tells it is the one, and what the decoder had in hand;
    // not the stock it fills once the seeks are done.
    EXPECT_LT(decoded, static_cast<std::int64_t>(PlaybackEngine::kHeldPicturesAhead));
    DecodeAheadTurns::seekEnded();
    EXPECT_TRUE(waitFor([&] {
        return t.decoded() - before >=
               static_cast<std::int64_t>(PlaybackEngine::kHeldPicturesAhead);
    }));
}

// A seek asked for while a wake batch is open on the thread starts once the batch closes, and an
// engine closed first is not woken after it has gone.
TEST(PlaybackEngine, ASeekInAWakeBatchStartsWhenTheBatchCloses) {
    fixture::WmvSpec spec = smallSpec(6.0, 12);
    spec.audio = false;
    const QString path = playertest::fixturePath("engine_wake_batch", spec);
    ASSERT_FALSE(path.isEmpty());
    const auto settle = [](SteppedEngine& t) {
        EXPECT_TRUE(waitFor([&] { return t.shown_serial.load() >= 0; })) << "the first picture";
        EXPECT_TRUE(waitFor([&] {
            return t.decoded() >= static_cast<std::int64_t>(PlaybackEngine::kHeldPicturesAhead);
        })) << "the held stock";
        spin(100);
    };
    SteppedEngine t(path);
    settle(t);
    int serial = -1;
    {
        const WakeBatch batch;
        t.timeline->moveTo(2.0, t.clock->now());
        serial = t.engine.seek(2.0);
        t.engine.timelineChanged();
        spin(100);
        EXPECT_NE(t.shown_serial.load(), serial) << "the engine's threads still sleep";
    }
    EXPECT_TRUE(waitFor([&] { return t.shown_serial.load() == serial; }));

    const WakeBatch batch;
    {
        SteppedEngine closed(path);
        settle(closed);
        closed.timeline->moveTo(3.0, closed.clock->now());
        closed.engine.seek(3.0);
    }
}
