// The engine on its own, on a clock the test steps: sound switched on while playing starts at the
// picture, checked on the decoded samples with no audio device, and its thread runs only while it
// is wanted; decoding ahead waits for a turn
// while a seek's picture and a player low on pictures do not, and a held one waits for other
// players' seeks; a seek is under way until its picture is queued and reports its first pictures
// once; a seek decodes from the key frame nearest its target; players on one clock stay on one
// picture through speed changes while they play; above normal speed a player fallen behind skips
// to a key frame.
#include "PlaybackEngine.h"

#include "DecodeAheadTurns.h"
#include "EventLoopWait.h"
#include "FfmpegPtr.h"
#include "ManualClock.h"
#include "MediaInput.h"
#include "MediaTime.h"
#include "PictureBudget.h"
#include "PlayerTestSupport.h"
#include "RecordingSink.h"
#include "SteppedEngine.h"
#include "TimingRules.h"
#include "WakeBatch.h"

#include <QAudioFormat>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <mutex>
#include <random>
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

// An engine on a clock the test steps, of a fixture with a tone; no device drains its ring.
struct ToneEngine {
    static std::string path() {
        fixture::WmvSpec spec = smallSpec(12.0, 250);
        spec.audio_rate_hz = 22050;
        spec.audio_channels = 1;
        return playertest::fixturePath("engine_sound", spec).toStdString();
    }
    static PlaybackEngine::Events events(std::atomic<bool>& opened) {
        PlaybackEngine::Events events;
        events.opened = [&opened](const MediaInfo&) { opened = true; };
        events.failed = [](const std::string&) {};
        events.ended = [](int) {};
        return events;
    }

    explicit ToneEngine(bool sound_wanted)
        : engine(path(), timeline, SteppedEngine::stereo16(), sound_wanted, events(opened), nullptr,
                 clock) {}

    // Steps the clock a tenth of a second at a time, as time would pass.
    void pass(int tenths) {
        for (int step = 0; step < tenths; ++step) {
            spin(15);
            clock->advance(0.1);
            engine.timelineChanged();
        }
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<Timeline> timeline = std::make_shared<Timeline>();
    std::atomic<bool> opened{false};
    PlaybackEngine engine;
};

// Other players hold every turn: nothing is decoded ahead.
std::vector<DecodeAheadTurns::Turn> takeEveryTurn() {
    std::vector<DecodeAheadTurns::Turn> turns(static_cast<std::size_t>(DecodeAheadTurns::turns()));
    for (DecodeAheadTurns::Turn& turn : turns)
        EXPECT_TRUE(turn.take(std::chrono::seconds(1)));
    return turns;
}

std::uint64_t le64At(const QByteArray& bytes, qsizetype at) {
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
    return value;
}

// Where every picture lies that FFmpeg decodes from the file read from start to end, in seconds
// from the file's start.
std::vector<double> decodablePictures_s(const std::string& path) {
    std::vector<double> positions;
    for (const playertest::DecodedPicture& picture : playertest::decodedPictures(path))
        positions.push_back(picture.position_s);
    return positions;
}

} // namespace

// A recording damaged in its middle (one byte in a hundred after the header has a bit flipped)
// plays on past the damage: every picture FFmpeg decodes from it is decoded, and each is shown in
// turn as the clock reaches it. Here the damage takes the first key frame, and bends a few
// pictures' stamps far beyond the file's end.
TEST(PlaybackEngine, ADamagedMiddleShowsEveryPictureFfmpegDecodes) {
    fixture::WmvSpec spec = smallSpec(8.0, 25);
    spec.audio_rate_hz = 22050;
    spec.audio_channels = 1;
    QFile whole(playertest::fixturePath("engine_damaged", spec));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    QByteArray bytes = whole.readAll();
    // The header object's size, then the data object's own header.
    const auto data_start = static_cast<qsizetype>(le64At(bytes, 16)) + 50;
    ASSERT_LT(data_start, bytes.size() / 10);
    std::mt19937 random(5);
    std::uniform_int_distribution<qsizetype> where(data_start, bytes.size() - 1);
    for (qsizetype flipped = 0; flipped < bytes.size() / 100; ++flipped)
        bytes[where(random)] ^= static_cast<char>(1 << (random() % 8));
    const QString path = QDir(playertest::scratchFolder()).filePath("damaged.wmv");
    QFile damaged(path);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    ASSERT_EQ(damaged.write(bytes), bytes.size());
    damaged.close();

    const std::vector<double> decodable_s = decodablePictures_s(path.toStdString());
    const auto frames = static_cast<std::size_t>(spec.duration_s * spec.fps);
    // The damage costs pictures, but far from all of them.
    ASSERT_LT(decodable_s.size(), frames);
    ASSERT_GT(decodable_s.size(), frames / 4);

    SteppedEngine t(path);
    ASSERT_TRUE(waitFor([&] { return t.shown_serial.load() >= 0; })) << "the first picture";
    t.timeline->run(t.clock->now());
    t.engine.timelineChanged();
    // Half a frame at a time to the end; at each step the last picture due (of those whose time
    // stamps lie within the file) is on show.
    std::vector<double> in_file_s;
    std::copy_if(decodable_s.begin(), decodable_s.end(), std::back_inserter(in_file_s),
                 [&](double at_s) { return at_s <= spec.duration_s + 0.1; });
    std::sort(in_file_s.begin(), in_file_s.end());
    std::vector<double> missed_s;
    const double step_s = 0.5 / spec.fps;
    for (double clock_s = 0.0; clock_s < spec.duration_s + 0.5; clock_s += step_s) {
        t.clock->advance(step_s);
        t.engine.timelineChanged();
        const auto due = std::upper_bound(in_file_s.begin(), in_file_s.end(), clock_s + step_s);
        if (due == in_file_s.begin())
            continue;
        const double picture_s = *std::prev(due);
        if (!waitFor([&] { return t.sink.position_s() >= picture_s - 1e-6; }, 1000))
            missed_s.push_back(picture_s);
    }
    EXPECT_TRUE(missed_s.empty()) << missed_s.size() << " of " << in_file_s.size()
                                  << " pictures not shown, the first at " << missed_s.front();
    EXPECT_GE(t.sink.pictures(), static_cast<int>(in_file_s.size()));
    // Those whose stamp is damaged beyond the file are decoded too, and shown in between where
    // they do not fall due together with another.
    EXPECT_EQ(t.decoded(), static_cast<std::int64_t>(decodable_s.size()));
}

// Players of one footage on one stepped clock, as the cells of a grid: a speed change while they
// play moves no position, and at every speed, once the pictures due are handed out, every player
// shows the same one, never an earlier one than before, and above normal speed one the speed
// shows. Until the first slow-down that is the last picture the speed shows by then; after it,
// for a while, a player may show fewer, as it had queued them for the faster speed (each the
// same), so it is one the fastest speed shows at least.
TEST(PlaybackEngine, ASpeedChangeWhilePlayingKeepsEveryPlayerOnOnePictureAndItsPosition) {
    const fixture::WmvSpec spec = smallSpec(16.0, 25);
    const QString path = playertest::fixturePath("engine_speed", spec);
    const double frame_s = 1.0 / spec.fps;
    auto clock = std::make_shared<ManualClock>();
    std::vector<std::unique_ptr<SteppedEngine>> players;
    for (int i = 0; i < 4; ++i)
        players.push_back(std::make_unique<SteppedEngine>(path, false, clock));
    for (auto& player : players)
        ASSERT_TRUE(waitFor([&] { return player->shown_serial.load() >= 0; }));
    for (auto& player : players) {
        player->timeline->run(clock->now());
        player->engine.timelineChanged();
    }
    const std::vector<double> pictures_s = decodablePictures_s(path.toStdString());
    ASSERT_FALSE(pictures_s.empty());
    // The last picture at or before position_s that `rate` shows (the first one before it).
    const auto lastShownAt = [&](double position_s, double rate) {
        double last_s = pictures_s.front();
        for (const double picture_s : pictures_s)
            if (picture_s <= position_s + 0.001 && timing::keptAtSpeed(picture_s, frame_s, rate))
                last_s = picture_s;
        return last_s;
    };
    const auto shown = [&] {
        std::vector<double> positions;
        for (auto& player : players)
            positions.push_back(player->sink.position_s());
        return positions;
    };
    struct Stretch {
        double rate;
        int steps; // of 20 ms of the clock
    };
    const Stretch stretches[] = {{1.0, 10}, {2.0, 25}, {4.0, 25}, {8.0, 25}, {4.0, 20}, {2.0, 25},
                                 {1.0, 30}, {0.5, 10}, {0.25, 5}, {1.0, 20}, {2.0, 20}};
    double previous_rate = 1.0;
    bool slowed_down = false;
    for (const Stretch& stretch : stretches) {
        SCOPED_TRACE(testing::Message() << "at " << stretch.rate << " after " << previous_rate);
        slowed_down = slowed_down || stretch.rate < previous_rate;
        const double before_s = players[0]->timeline->position_s(clock->now());
        const double picture_before_s = players[0]->sink.position_s();
        for (auto& player : players) {
            player->timeline->setRate(stretch.rate, clock->now());
            player->engine.rateChanged();
        }
        for (auto& player : players)
            EXPECT_EQ(player->timeline->position_s(clock->now()), before_s) << "it moved";
        for (int step = 0; step < stretch.steps; ++step) {
            clock->advance(0.02);
            for (auto& player : players)
                player->engine.timelineChanged();
            const double position_s = players[0]->timeline->position_s(clock->now());
            const double least_s = lastShownAt(position_s, slowed_down ? 8.0 : stretch.rate);
            const bool one_picture = waitFor(
                [&] {
                    const std::vector<double> now = shown();
                    return std::all_of(now.begin(), now.end(), [&](double at_s) {
                        return at_s == now[0] && at_s >= least_s - 1e-6;
                    });
                },
                3000);
            ASSERT_TRUE(one_picture)
                << "at " << position_s << " s the players show " << testing::PrintToString(shown())
                << ", at least " << least_s << " due";
            const double picture_s = shown()[0];
            // Handed out up to a few milliseconds of the clock before it is due.
            EXPECT_LE(picture_s,
                      std::max(pictures_s.front(), position_s + 0.0045 * stretch.rate + 1e-6));
            EXPECT_GE(picture_s, picture_before_s) << "a picture went back";
            if (stretch.rate > 1.0) {
                EXPECT_TRUE(timing::keptAtSpeed(picture_s, frame_s, stretch.rate))
                    << picture_s << " s is no picture of this speed";
            }
        }
        previous_rate = stretch.rate;
    }
}

// A player whose clock jumps far ahead of its decoding (as when the processor cannot keep up):
// above normal speed it skips to the next key frame near the clock rather than decoding every
// frame up to it; at normal speed it decodes every one.
TEST(PlaybackEngine, AboveNormalSpeedAPlayerFallenBehindSkipsToAKeyFrame) {
    const QString path = playertest::fixturePath("engine_fallen_behind", smallSpec(16.0, 25));
    struct Case {
        double rate;
        double shown_past_s; // a picture shown past this: the 12 s of media have been played
        bool every_picture;  // every picture up to the one shown has been decoded
        std::int64_t most_decoded;
    };
    // The clock jumps to 12 s of media: 300 frames, the last second's 25 from a key frame.
    for (const Case& c : {Case{1.0, 11.9, true, 400}, Case{8.0, 11.5, false, 200}}) {
        SCOPED_TRACE(c.rate);
        SteppedEngine t(path);
        ASSERT_TRUE(waitFor([&] { return t.shown_serial.load() >= 0; })) << "the first picture";
        // Other players hold every turn: only a player running short decodes.
        const std::vector<DecodeAheadTurns::Turn> turns = takeEveryTurn();
        t.timeline->setRate(c.rate, t.clock->now());
        t.engine.rateChanged();
        t.run();
        t.clock->advance(12.0 / c.rate);
        t.engine.timelineChanged();
        ASSERT_TRUE(waitFor([&] { return t.sink.position_s() > c.shown_past_s; }, 10000))
            << "shows " << t.sink.position_s();
        const double shown_s = t.sink.position_s();
        EXPECT_LE(shown_s, 12.01);
        // The count of a picture may follow its showing by a moment.
        if (c.every_picture) {
            const std::int64_t up_to_shown = std::llround(shown_s * 25) + 1;
            EXPECT_TRUE(waitFor([&] { return t.decoded() >= up_to_shown; }))
                << t.decoded() << " decoded, " << up_to_shown << " up to the one shown";
        }
        EXPECT_LE(t.decoded(), c.most_decoded);
    }
}

TEST(PlaybackEngine, SoundSwitchedOnWhilePlayingStartsAtThePicture) {
    ToneEngine t(false);
    ASSERT_TRUE(waitFor([&] { return t.opened.load(); }));

    // Muted, playing from 2 s on: the clock is stepped as time would pass, so reading runs
    // seconds ahead of the picture, as it does in a grid.
    t.timeline->moveTo(2.0, t.clock->now());
    t.engine.seek(2.0);
    t.timeline->run(t.clock->now());
    t.engine.timelineChanged();
    t.pass(30);
    const double picture_s = t.timeline->position_s(t.clock->now());
    ASSERT_NEAR(picture_s, 5.0, 1e-6);

    t.engine.setAudioEnabled(true);
    auto ring = t.engine.audioRing();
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

TEST(PlaybackEngine, ASoundStageRunsOnlyWhileSoundIsWantedAndStartsAgainAtThePicture) {
    const auto soundStages = [] { return playertest::threadsNamed("tl-audio"); };
    ASSERT_EQ(soundStages(), 0);
    ToneEngine t(true);
    ASSERT_TRUE(waitFor([&] { return t.opened.load(); }));
    spin(50);
    EXPECT_EQ(soundStages(), 0) << "a player that has not played decodes no sound";
    t.timeline->run(t.clock->now());
    t.engine.timelineChanged();
    ASSERT_TRUE(waitFor([&] { return soundStages() == 1 && t.engine.statistics().sound_stage; }));

    auto ring = t.engine.audioRing();
    for (int cycle = 0; cycle < 4; ++cycle) {
        // Heard for a while, then not.
        t.pass(5);
        t.engine.setAudioEnabled(false);
        EXPECT_TRUE(waitFor([&] {
            return soundStages() == 0 && !t.engine.statistics().sound_stage;
        })) << "a player no longer heard keeps its sound thread (cycle "
            << cycle << ")";
        EXPECT_EQ(ring->queued_s(), 0.0);
        t.pass(5);
        // Heard again: the sound starts at the picture on show, not where reading has got to.
        const double picture_s = t.timeline->position_s(t.clock->now());
        t.engine.setAudioEnabled(true);
        ASSERT_TRUE(waitFor([&] { return ring->queued_s() >= 0.25; }))
            << "sound is decoded once it is switched on again (cycle " << cycle << ")";
        EXPECT_EQ(soundStages(), 1);
        const std::optional<double> head_s = ring->headPosition_s();
        ASSERT_TRUE(head_s);
        EXPECT_LE(*head_s, picture_s + 0.001);
        EXPECT_GE(*head_s, picture_s - AudioRing::kToleranceSeconds - 0.2);
    }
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
              static_cast<std::int64_t>(PictureBudget::kPicturesNeededSoon));
    spin(100);
    EXPECT_EQ(t.decoded(), decoded_held);
    others.clear();
    EXPECT_TRUE(waitFor([&] {
        return t.decoded() >=
               decoded_held + static_cast<std::int64_t>(PictureBudget::kHeldPicturesAhead -
                                                        PictureBudget::kPicturesNeededSoon);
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
                  from_key + 1 + static_cast<int>(PictureBudget::kPicturesNeededSoon))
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
        return t.decoded() >= static_cast<std::int64_t>(PictureBudget::kHeldPicturesAhead);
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
    EXPECT_LT(decoded, static_cast<std::int64_t>(PictureBudget::kHeldPicturesAhead));
    DecodeAheadTurns::seekEnded();
    EXPECT_TRUE(waitFor([&] {
        return t.decoded() - before >= static_cast<std::int64_t>(PictureBudget::kHeldPicturesAhead);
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
            return t.decoded() >= static_cast<std::int64_t>(PictureBudget::kHeldPicturesAhead);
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
