// States, positions, accurate seeks, mute and sync of MediaPlayer on generated fixtures; how its
// pictures keep up with its clock, on a clock the test steps frame by frame.
#include "MasterClock.h"
#include "PictureBudget.h"
#include "PlayerTestSupport.h"
#include "SteppedEngine.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

using namespace playertest;

namespace {

constexpr int kFps = 25;

fixture::WmvSpec spec(double duration_s, int gop_frames, bool audio = true,
                      QSize size = {176, 144}) {
    fixture::WmvSpec s;
    s.width = size.width();
    s.height = size.height();
    s.fps = kFps;
    s.duration_s = duration_s;
    s.keyframe_interval_frames = gop_frames;
    s.audio = audio;
    s.audio_rate_hz = 22050;
    s.audio_channels = 1;
    return s;
}

QString twoSeconds() {
    return fixturePath("two_seconds", spec(2.0, 25));
}
QString longGop() {
    return fixturePath("long_gop", spec(12.0, 250));
}

// The muxer may start the video a little after the sound, so frame i lies at first_s + i / fps;
// the frame shown for a position is the last one starting at or before it.
int expectedIndex(double position_s, double first_s) {
    return std::max(0, static_cast<int>(std::floor((position_s - first_s) * kFps + 1e-6)));
}

double seconds(const QElapsedTimer& timer) {
    return static_cast<double>(timer.elapsed()) / 1000.0;
}

// Where the first frame of a fixture lies, as the player reports it.
double firstFrame_s(const QString& path) {
    TestPlayer t;
    if (!t.open(path) || !t.waitForPictureIndex(0))
        return -1.0;
    return t.sink.position_s();
}

} // namespace

TEST(MediaPlayer, NewPlayerIsUndefinedAndIgnoresTransport) {
    MediaPlayer player;
    player.play();
    player.pause();
    player.stop();
    player.setCurrentPosition(3.0);
    EXPECT_EQ(player.playState(), PlayState::Undefined);
    EXPECT_EQ(player.currentPosition(), 0.0);
}

TEST(MediaPlayer, OpenWithoutAutoStartShowsFirstPictureAndWaits) {
    TestPlayer t;
    ASSERT_FALSE(twoSeconds().isEmpty());
    ASSERT_TRUE(t.open(twoSeconds()));
    EXPECT_EQ(t.player.playState(), PlayState::Stopped);
    EXPECT_EQ(t.states, (std::vector{PlayState::Transitioning, PlayState::Stopped}));
    EXPECT_TRUE(t.waitForPictureIndex(0));
    spin(200);
    EXPECT_EQ(t.sink.frameIndex(), 0) << "a stopped player does not advance";
    EXPECT_EQ(t.player.currentPosition(), 0.0);
    EXPECT_NEAR(t.player.duration(), 2.0, 0.1);
    EXPECT_EQ(t.player.videoSize(), QSize(176, 144));
    EXPECT_TRUE(t.player.hasAudio());
}

TEST(MediaPlayer, ARecordingNamedWithColonsOpensByItsRelativeName) {
    // A camera's recordings are often named after the time of day; FFmpeg would read what comes
    // before the first colon as a protocol.
    const QString folder = QDir(scratchFolder()).filePath("colons");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString name = "cam1:10:30:00.wmv";
    QFile::remove(QDir(folder).filePath(name));
    ASSERT_TRUE(QFile::copy(twoSeconds(), QDir(folder).filePath(name)));
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder));
    TestPlayer t;
    const bool opened = t.open(name);
    QDir::setCurrent(previous);
    ASSERT_TRUE(opened);
    EXPECT_EQ(t.player.errorString().toStdString(), "");
    EXPECT_EQ(t.player.playState(), PlayState::Stopped);
    EXPECT_NEAR(t.player.duration(), 2.0, 0.1);
}

TEST(MediaPlayer, NewPlayerStartsPlayingRightAfterOpeningWithSound) {
    RecordingSink sink;
    MediaPlayer player;
    std::vector<PlayState> states;
    QObject::connect(&player, &MediaPlayer::playStateChanged,
                     [&states](PlayState state) { states.push_back(state); });
    player.setVideoSink(&sink);
    player.setURL(twoSeconds());
    ASSERT_TRUE(waitFor([&] { return player.playState() == PlayState::Playing; }));
    EXPECT_EQ(states, (std::vector{PlayState::Transitioning, PlayState::Playing}));
    EXPECT_TRUE(waitFor([&] { return sink.frameIndex() >= 5; }));
    EXPECT_TRUE(waitFor([&] { return player.statistics().audio_frames_decoded > 0; }))
        << "a new player is heard";
    player.close();
}

TEST(MediaPlayer, AutoStartPlaysRightAfterOpening) {
    TestPlayer t;
    t.player.setAutoStart(true);
    t.player.setURL(twoSeconds());
    ASSERT_TRUE(t.waitForState(PlayState::Playing));
    EXPECT_EQ(t.states, (std::vector{PlayState::Transitioning, PlayState::Playing}));
    EXPECT_TRUE(waitFor([&] { return t.sink.frameIndex() >= 5; }));
}

TEST(MediaPlayer, PlayPauseStopSequenceAndPositions) {
    const double first_s = firstFrame_s(twoSeconds());
    ASSERT_GE(first_s, 0.0);
    TestPlayer t;
    ASSERT_TRUE(t.open(twoSeconds()));
    // A busy machine may make the waits below longer, never shorter: the positions are bounded
    // by the time that really passed.
    QElapsedTimer since_play;
    since_play.start();
    t.player.play();
    EXPECT_EQ(t.player.playState(), PlayState::Playing);
    spin(300);
    const double playing_s = t.player.currentPosition();
    EXPECT_GT(playing_s, 0.2);
    EXPECT_LT(playing_s, seconds(since_play) + 0.1) << "the clock runs at real pace";
    spin(100);
    EXPECT_GT(t.player.currentPosition(), playing_s) << "the position advances while playing";

    t.player.pause();
    EXPECT_EQ(t.player.playState(), PlayState::Paused);
    const double held_s = t.player.currentPosition();
    spin(200);
    EXPECT_EQ(t.player.currentPosition(), held_s) << "pause holds the position";
    EXPECT_EQ(t.sink.frameIndex(), expectedIndex(held_s, first_s));

    t.player.play();
    spin(100);
    EXPECT_GT(t.player.currentPosition(), held_s) << "play resumes where it paused";

    t.player.stop();
    EXPECT_EQ(t.player.playState(), PlayState::Stopped);
    EXPECT_EQ(t.player.currentPosition(), 0.0);
    QElapsedTimer since_restart;
    since_restart.start();
    t.player.play();
    spin(100);
    EXPECT_LT(t.player.currentPosition(), seconds(since_restart) + 0.1)
        << "after stop, play starts from the beginning";
    EXPECT_EQ(t.states, (std::vector{PlayState::Transitioning, PlayState::Stopped,
                                     PlayState::Playing, PlayState::Paused, PlayState::Playing,
                                     PlayState::Stopped, PlayState::Playing}));
}

TEST(MediaPlayer, EndOfMediaReportsEndedThenStopped) {
    TestPlayer t;
    ASSERT_TRUE(t.open(twoSeconds()));
    t.player.setCurrentPosition(1.5);
    t.player.play();
    ASSERT_TRUE(t.waitForState(PlayState::Stopped, 3000));
    EXPECT_EQ(t.states,
              (std::vector{PlayState::Transitioning, PlayState::Stopped, PlayState::Paused,
                           PlayState::Playing, PlayState::MediaEnded, PlayState::Stopped}));
    EXPECT_EQ(t.player.currentPosition(), 0.0);
    EXPECT_EQ(t.sink.frameIndex(), 49) << "the last picture stays";
    t.player.play();
    EXPECT_TRUE(waitFor([&] { return t.sink.frameIndex() >= 0 && t.sink.frameIndex() < 10; }))
        << "play after the end starts again from the beginning";
}

TEST(MediaPlayer, EndIsReportedOnlyAfterTheLastPictureWasShown) {
    // A sink that holds up the first picture it gets after being armed, as a busy machine may
    // hold up the presenter, past the time the media ends.
    class StallingSink : public RecordingSink {
    public:
        void presentPicture(VideoPicturePtr picture) override {
            if (armed_.exchange(false))
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
            RecordingSink::presentPicture(std::move(picture));
        }
        void arm() { armed_ = true; }

    private:
        std::atomic<bool> armed_{false};
    };
    const double first_s = firstFrame_s(twoSeconds());
    ASSERT_GE(first_s, 0.0);
    StallingSink sink;
    MediaPlayer player;
    player.setAutoStart(false);
    player.setVideoSink(&sink);
    int index_when_ended = -2;
    QObject::connect(&player, &MediaPlayer::playStateChanged, [&](PlayState state) {
        if (state == PlayState::MediaEnded)
            index_when_ended = sink.frameIndex();
    });
    player.setURL(twoSeconds());
    ASSERT_TRUE(waitFor([&] { return player.playState() == PlayState::Stopped; }));
    player.setCurrentPosition(first_s + 1.8);
    ASSERT_TRUE(waitFor([&] { return sink.frameIndex() == 45; })) << sink.frameIndex();
    sink.arm();
    player.play();
    ASSERT_TRUE(waitFor([&] { return player.playState() == PlayState::Stopped; }, 4000));
    EXPECT_EQ(index_when_ended, 49) << "the end came while the last picture was still to come";
    player.close();
}

TEST(MediaPlayer, EndedReachesEveryListenerWhileTheStateIsEight) {
    std::vector<int> seen_in_handler; // outlives the player, which reports once more on closing
    TestPlayer t;
    ASSERT_TRUE(t.open(twoSeconds()));
    QObject::connect(&t.player, &MediaPlayer::playStateChanged, [&](PlayState) {
        seen_in_handler.push_back(static_cast<int>(t.player.playState()));
    });
    t.player.setCurrentPosition(1.8);
    t.player.play();
    ASSERT_TRUE(t.waitForState(PlayState::Stopped, 3000));
    EXPECT_EQ(seen_in_handler, (std::vector{2, 3, 8, 1}));
    t.player.close();
}

TEST(MediaPlayer, PositionWriteWhilePausedShowsTheExactFrame) {
    const double first_s = firstFrame_s(longGop());
    ASSERT_GE(first_s, 0.0);
    TestPlayer t;
    ASSERT_TRUE(t.open(longGop()));
    // Key frames lie 10 s apart: every target but 0 and 10 needs decoding past a key frame.
    for (double target_s : {5.0, 0.04, 9.96, 2.52, 10.0, 11.48, 7.0, 0.0, 3.333}) {
        t.player.setCurrentPosition(target_s);
        EXPECT_EQ(t.player.playState(), PlayState::Paused);
        EXPECT_NEAR(t.player.currentPosition(), target_s, 1e-9);
        EXPECT_TRUE(t.waitForPictureIndex(expectedIndex(target_s, first_s)))
            << "target " << target_s << " shows " << t.sink.frameIndex();
    }
    spin(100);
    EXPECT_EQ(t.sink.frameIndex(), expectedIndex(3.333, first_s))
        << "nothing later overwrites the frame";
}

// A player counts its position as shown only once the picture there has reached the sink (a
// seek far from a key frame takes a while), and says so once; it is ready to run from there once
// the pictures after it are decoded too. A file that cannot be opened has nothing to wait for.
TEST(MediaPlayer, ThePositionCountsAsShownOnceItsPictureIsOnShow) {
    const double first_s = firstFrame_s(longGop());
    ASSERT_GE(first_s, 0.0);
    TestPlayer t;
    std::vector<int> shown_at_signal;
    QObject::connect(&t.player, &MediaPlayer::positionShown,
                     [&] { shown_at_signal.push_back(t.sink.frameIndex()); });
    int ready_signals = 0;
    QObject::connect(&t.player, &MediaPlayer::readyToRun, [&] { ++ready_signals; });
    t.player.setURL(longGop());
    EXPECT_FALSE(t.player.isPositionShown());
    ASSERT_TRUE(waitFor([&] { return t.player.isPositionShown(); }));
    EXPECT_EQ(shown_at_signal, std::vector<int>{0}) << "the first picture after opening";
    for (double target_s : {9.96, 3.333, 0.0}) {
        shown_at_signal.clear();
        t.player.setCurrentPosition(target_s);
        EXPECT_FALSE(t.player.isPositionShown());
        EXPECT_FALSE(t.player.isReadyToRun());
        ASSERT_TRUE(waitFor([&] { return t.player.isPositionShown(); })) << "target " << target_s;
        spin(50);
        EXPECT_EQ(shown_at_signal, std::vector<int>{expectedIndex(target_s, first_s)})
            << "target " << target_s;
        ASSERT_TRUE(waitFor([&] { return t.player.isReadyToRun(); })) << "target " << target_s;
    }
    EXPECT_GE(ready_signals, 3);
    t.player.setURL(scratchFolder() + "/no-such-file.wmv");
    ASSERT_TRUE(t.waitForState(PlayState::Stopped));
    EXPECT_TRUE(t.player.isPositionShown());
    EXPECT_TRUE(t.player.isReadyToRun());
}

// While paused a player decodes only the few pictures it needs to start from; playing, it
// decodes ahead in bursts again.
TEST(MediaPlayer, APausedPlayerDecodesOnlyAFewPicturesAhead) {
    TestPlayer t;
    ASSERT_TRUE(t.open(longGop()));
    t.player.setCurrentPosition(6.0);
    ASSERT_TRUE(waitFor([&] { return t.player.isPositionShown(); }));
    const std::int64_t landed = t.player.statistics().video_frames_decoded;
    spin(300);
    const std::int64_t ahead = t.player.statistics().video_frames_decoded - landed;
    EXPECT_LE(ahead, static_cast<std::int64_t>(PictureBudget::kHeldPicturesAhead) + 1);
    t.player.play();
    EXPECT_TRUE(waitFor([&] {
        return t.player.statistics().video_frames_decoded - landed >=
               static_cast<std::int64_t>(PictureBudget::kBurstPictures);
    })) << "decoding goes on while playing";
}

TEST(MediaPlayer, SeekToAFrameStartShowsThatFrameAndJustBeforeItThePreviousOne) {
    const double first_s = firstFrame_s(longGop());
    ASSERT_GE(first_s, 0.0);
    TestPlayer t;
    ASSERT_TRUE(t.open(longGop()));
    // ASF times frames to the millisecond: a millisecond before a frame's start is the frame
    // before it. Frame 250 is a key frame, so landing on it needs no decoding from an earlier one.
    for (int index : {7, 120, 250, 251, 299}) {
        const double start_s = first_s + index / double(kFps);
        t.player.setCurrentPosition(start_s);
        EXPECT_TRUE(t.waitForPictureIndex(index))
            << "at the start of " << index << " shows " << t.sink.frameIndex();
        t.player.setCurrentPosition(start_s - 0.001);
        EXPECT_TRUE(t.waitForPictureIndex(index - 1))
            << "just before " << index << " shows " << t.sink.frameIndex();
    }
}

TEST(MediaPlayer, PositionWriteWhilePlayingGoesOnFromThere) {
    const double first_s = firstFrame_s(longGop());
    ASSERT_GE(first_s, 0.0);
    TestPlayer t;
    ASSERT_TRUE(t.open(longGop()));
    t.player.play();
    spin(100);
    for (double target_s : {6.0, 1.0, 8.5}) {
        QElapsedTimer since_seek;
        since_seek.start();
        t.player.setCurrentPosition(target_s);
        EXPECT_EQ(t.player.playState(), PlayState::Playing);
        ASSERT_TRUE(waitFor([&] {
            const int index = t.sink.frameIndex();
            return index >= expectedIndex(target_s, first_s) &&
                   index <= expectedIndex(target_s, first_s) + 10;
        })) << "target "
            << target_s << " shows " << t.sink.frameIndex();
        spin(300);
        const double position_s = t.player.currentPosition();
        EXPECT_GT(position_s, target_s + 0.2);
        EXPECT_LT(position_s, target_s + seconds(since_seek) + 0.1);
    }
}

// The player's way of seeking while playing (the timeline moved, then the engine told), on a
// clock stepped a frame at a time: from the target on, every step shows its own picture.
TEST(MediaPlayer, PositionWriteWhilePlayingKeepsThePictureWithThePosition) {
    SteppedEngine t(longGop());
    ASSERT_TRUE(waitFor([&] { return t.opened.load(); }));
    ASSERT_TRUE(t.seek(3.0));
    t.run();
    for (double target_s : {6.0, 1.0, 8.5}) {
        for (int step = 0; step < 5; ++step)
            ASSERT_TRUE(t.step(0.04)) << "before " << target_s;
        t.timeline->moveTo(target_s, t.clock->now());
        t.engine.seek(target_s);
        t.engine.timelineChanged();
        for (int step = 0; step < 15; ++step)
            ASSERT_TRUE(t.step(0.04))
                << "target " << target_s << " step " << step << " shows " << t.sink.position_s();
    }
}

TEST(MediaPlayer, PositionWriteWhileStoppedPausesThere) {
    const double first_s = firstFrame_s(twoSeconds());
    ASSERT_GE(first_s, 0.0);
    TestPlayer t;
    ASSERT_TRUE(t.open(twoSeconds()));
    t.player.setCurrentPosition(1.0);
    EXPECT_EQ(t.player.playState(), PlayState::Paused);
    EXPECT_EQ(t.player.currentPosition(), 1.0);
    EXPECT_TRUE(t.waitForPictureIndex(expectedIndex(1.0, first_s)));
    t.player.setCurrentPosition(-4.0);
    EXPECT_EQ(t.player.currentPosition(), 0.0) << "positions before the start clamp to 0";
    t.player.setCurrentPosition(99.0);
    EXPECT_LE(t.player.currentPosition(), t.player.duration()) << "and past the end to the end";
    EXPECT_TRUE(t.waitForPictureIndex(49));
}

TEST(MediaPlayer, PositionWrittenWhileOpeningIsKept) {
    const double first_s = firstFrame_s(longGop());
    ASSERT_GE(first_s, 0.0);
    TestPlayer t;
    t.player.setURL(longGop());
    t.player.setCurrentPosition(4.0);
    ASSERT_TRUE(t.waitForState(PlayState::Paused));
    EXPECT_EQ(t.player.currentPosition(), 4.0);
    EXPECT_TRUE(t.waitForPictureIndex(expectedIndex(4.0, first_s)));
}

TEST(MediaPlayer, MutedPlayerDecodesNoSound) {
    struct Case {
        bool mute;
        bool expect_sound;
    };
    for (const Case c : {Case{true, false}, Case{false, true}}) {
        TestPlayer t;
        t.player.setMute(c.mute);
        ASSERT_TRUE(t.open(twoSeconds()));
        t.player.play();
        // Judged once a few pictures were shown, however slowly the machine gets there.
        ASSERT_TRUE(waitFor([&] { return t.player.statistics().pictures_presented > 5; }))
            << "mute " << c.mute;
        if (c.expect_sound)
            EXPECT_TRUE(waitFor([&] { return t.player.statistics().audio_frames_decoded > 0; }));
        else
            EXPECT_EQ(t.player.statistics().audio_frames_decoded, 0);
    }
}

TEST(MediaPlayer, MuteCanChangeWhilePlaying) {
    TestPlayer t;
    ASSERT_TRUE(t.open(longGop()));
    t.player.setMute(true);
    t.player.play();
    spin(200);
    EXPECT_EQ(t.player.statistics().audio_frames_decoded, 0);
    t.player.setMute(false);
    EXPECT_TRUE(waitFor([&] { return t.player.statistics().audio_frames_decoded > 0; }));
    spin(50);
    // The sound handed on runs at most the output's lead (0.3 s and a packet) ahead of the
    // picture.
    const double sound_s = t.player.statistics().audio_position_s;
    const double picture_s = t.player.currentPosition();
    EXPECT_GT(sound_s, picture_s - 0.2) << "sound switched on starts at the picture";
    EXPECT_LT(sound_s, picture_s + 0.45) << "not where reading has got to";
    t.player.setMute(true);
    spin(100);
    const auto decoded = t.player.statistics().audio_frames_decoded;
    spin(300);
    EXPECT_LE(t.player.statistics().audio_frames_decoded, decoded + 2)
        << "muting stops the sound's decoding";
    EXPECT_EQ(t.player.playState(), PlayState::Playing);
}

TEST(MediaPlayer, PlayersStartedTogetherStayOnTheSameFrame) {
    TestPlayer a;
    TestPlayer b;
    ASSERT_TRUE(a.open(longGop()));
    ASSERT_TRUE(b.open(longGop()));
    a.player.setCurrentPosition(2.0);
    b.player.setCurrentPosition(2.0);
    const double first_s = firstFrame_s(longGop());
    ASSERT_TRUE(a.waitForPictureIndex(expectedIndex(2.0, first_s)));
    ASSERT_TRUE(b.waitForPictureIndex(expectedIndex(2.0, first_s)));
    const MasterClock::TimePoint start = MasterClock::now();
    a.player.play(start);
    b.player.play(start);
    int worst = 0;
    for (int i = 0; i < 40; ++i) {
        spin(25);
        worst = std::max(worst, std::abs(a.sink.frameIndex() - b.sink.frameIndex()));
        // b is read between two reads of a, so in step it lies between them, however slowly
        // the test runs.
        const double a_before_s = a.player.currentPosition();
        const double b_s = b.player.currentPosition();
        const double a_after_s = a.player.currentPosition();
        EXPECT_GE(b_s, a_before_s - 1e-9);
        EXPECT_LE(b_s, a_after_s + 1e-9);
    }
    EXPECT_LE(worst, 1);
    EXPECT_GT(a.sink.frameIndex(), 60);
}

// A clock that runs ahead of the pictures by several frames at a time, as a busy machine's does:
// each time the picture at the clock is shown, not the next one in turn.
TEST(MediaPlayer, PlayerThatFallsBehindDropsFramesInsteadOfDrifting) {
    // Without sound its pictures start at 0, and the decoder counts them from there.
    SteppedEngine t(fixturePath("long_gop_silent", spec(12.0, 250, false)));
    ASSERT_TRUE(waitFor([&] { return t.shown_serial.load() >= 0; })) << "the first picture";
    t.run();
    const std::int64_t before = t.engine.statistics().pictures_presented;
    constexpr int kFramesAStep = 5;
    constexpr int kSteps = 15;
    for (int step = 1; step <= kSteps; ++step) {
        // The step's picture is decoded before the clock gets there, however slow the machine:
        // the presenter then has no picture in between to show first.
        ASSERT_TRUE(waitFor([&] { return t.decoded() > kFramesAStep * step; }));
        ASSERT_TRUE(t.step(double(kFramesAStep) / kFps))
            << "step " << step << " shows " << t.sink.position_s();
    }
    // One picture a step, or two where the step's picture was decoded but still being converted
    // when the clock moved, and the one before it was shown on the way; a player that shows
    // every picture shows five.
    EXPECT_LE(t.engine.statistics().pictures_presented - before, 2 * kSteps)
        << "the pictures in between were shown";
}

TEST(MediaPlayer, PictureFitsTheSinkSizeKeepingItsShape) {
    struct Case {
        QSize display;
        QSize expected;
    };
    for (const Case c :
         {Case{QSize(), QSize(176, 144)}, Case{QSize(88, 200), QSize(88, 72)},
          Case{QSize(400, 144), QSize(176, 144)}, Case{QSize(352, 400), QSize(352, 288)}}) {
        TestPlayer t(c.display);
        ASSERT_TRUE(t.open(twoSeconds()));
        ASSERT_TRUE(waitFor([&] { return !t.sink.picture().isNull(); }));
        EXPECT_EQ(t.sink.picture().size(), c.expected)
            << c.display.width() << "x" << c.display.height();
        EXPECT_EQ(t.sink.frameIndex(), 0);
    }
}

TEST(MediaPlayer, HeldPictureFollowsTheSinkSize) {
    const double first_s = firstFrame_s(twoSeconds());
    ASSERT_GE(first_s, 0.0);
    constexpr int kWhateverIsShown = -1;
    struct Case {
        const char* name;
        std::function<void(TestPlayer&)> hold;
        int expected_index;
        bool then_plays_to_the_end = false;
    };
    const Case cases[] = {
        {"stopped at the start", [](TestPlayer&) {}, 0},
        {"paused", [](TestPlayer& t) { t.player.setCurrentPosition(1.0); },
         expectedIndex(1.0, first_s)},
        // Pictures shown while playing no longer have their frame: it is decoded again.
        {"paused while playing",
         [](TestPlayer& t) {
             t.player.play();
             spin(500);
             t.player.pause();
             spin(100);
         },
         kWhateverIsShown, true},
        {"after the end",
         [](TestPlayer& t) {
             t.player.setCurrentPosition(1.8);
             t.player.play();
             t.waitForState(PlayState::Stopped, 3000);
         },
         49},
    };
    for (const Case& c : cases) {
        TestPlayer t(QSize(176, 144));
        ASSERT_TRUE(t.open(twoSeconds()));
        c.hold(t);
        const int index =
            c.expected_index == kWhateverIsShown ? t.sink.frameIndex() : c.expected_index;
        ASSERT_GT(index, c.expected_index == kWhateverIsShown ? 0 : -1) << c.name;
        ASSERT_TRUE(t.waitForPictureIndex(index)) << c.name;
        t.sink.setDisplaySize(QSize(88, 200));
        EXPECT_TRUE(waitFor([&] { return t.sink.picture().size() == QSize(88, 72); })) << c.name;
        EXPECT_EQ(t.sink.frameIndex(), index) << c.name;
        EXPECT_EQ(t.player.playState(), c.expected_index == 0 || c.expected_index == 49
                                            ? PlayState::Stopped
                                            : PlayState::Paused)
            << c.name;
        if (c.then_plays_to_the_end) {
            // The engine's own seek must not hide the end from the player.
            t.states.clear();
            t.player.play();
            EXPECT_TRUE(t.waitForState(PlayState::Stopped, 4000)) << c.name;
            EXPECT_EQ(t.states, (std::vector<PlayState>{PlayState::Playing, PlayState::MediaEnded,
                                                        PlayState::Stopped}))
                << c.name;
        }
    }
}

TEST(MediaPlayer, SinkSetLaterGetsThePictureOnShow) {
    const double first_s = firstFrame_s(twoSeconds());
    ASSERT_GE(first_s, 0.0);
    TestPlayer t;
    t.player.setVideoSink(nullptr);
    ASSERT_TRUE(t.open(twoSeconds()));
    t.player.setCurrentPosition(1.0);
    spin(200);
    EXPECT_EQ(t.sink.pictures(), 0);
    t.player.setVideoSink(&t.sink);
    EXPECT_TRUE(t.waitForPictureIndex(expectedIndex(1.0, first_s)));
}

TEST(MediaPlayer, OnePresenterThreadServesEveryPlayer) {
    std::vector<std::unique_ptr<TestPlayer>> players;
    for (int i = 0; i < 4; ++i) {
        players.push_back(std::make_unique<TestPlayer>());
        ASSERT_TRUE(players.back()->open(longGop()));
        players.back()->player.play();
    }
    spin(200);
    EXPECT_EQ(threadsNamed("tl-video"), 4);
    EXPECT_EQ(threadsNamed("tl-present"), 1);
    for (auto& t : players)
        EXPECT_TRUE(waitFor([&] { return t->sink.frameIndex() > 0; })) << "every player plays";
    players.clear();
    EXPECT_EQ(threadsNamed("tl-present"), 0) << "it goes with the last player";
}

TEST(MediaPlayer, CloseReleasesTheFileAndTheThreads) {
    const QString path = QDir(scratchFolder()).filePath("closed.wmv");
    ASSERT_TRUE(QFile::copy(twoSeconds(), path));
    const auto threads = [] {
        return QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
    };
    const auto openFiles = [&path] {
        int count = 0;
        for (const QFileInfo& fd : QDir("/proc/self/fd").entryInfoList(QDir::System | QDir::Files))
            count += fd.symLinkTarget() == QFileInfo(path).canonicalFilePath();
        return count;
    };
    // A sanitizer's runtime starts a helper thread of its own with the first thread the process
    // makes: start one first, so that the helper is counted before as well as after.
    std::thread([] {}).join();
    TestPlayer t;
    const auto threads_before = threads();
    ASSERT_TRUE(t.open(path));
    t.player.play();
    spin(100);
    EXPECT_EQ(openFiles(), 1);
    t.player.close();
    EXPECT_EQ(t.player.playState(), PlayState::Undefined);
    EXPECT_EQ(openFiles(), 0);
    EXPECT_EQ(threads(), threads_before);
    EXPECT_TRUE(QFile::remove(path));
    EXPECT_EQ(t.player.currentPosition(), 0.0);
}

TEST(MediaPlayer, CreatingPlayersStartsNoThreads) {
    const auto threads = [] {
        return QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
    };
    const auto before = threads();
    std::vector<std::unique_ptr<MediaPlayer>> players;
    for (int i = 0; i < 32; ++i) {
        players.push_back(std::make_unique<MediaPlayer>());
        players.back()->setAutoStart(false);
        players.back()->setMute(i != 0);
    }
    EXPECT_EQ(threads(), before);
}

// Sought to its end (or within a frame of it) while paused, a player reports the end once it
// plays: the engine told of that end while it was paused, and a play after it ran on for ever at
// the end, never ended nor stopped.
TEST(MediaPlayer, SoughtToItsEndWhilePausedItEndsWhenPlayed) {
    for (const double before_end_s : {0.0, 0.01, 0.03}) {
        TestPlayer t;
        ASSERT_TRUE(t.open(twoSeconds()));
        t.player.setCurrentPosition(t.player.duration() - before_end_s);
        // The engine has read to the end meanwhile.
        spin(400);
        t.states.clear();
        t.player.play();
        EXPECT_TRUE(t.waitForState(PlayState::Stopped, 3000)) << before_end_s;
        EXPECT_EQ(t.states, (std::vector<PlayState>{PlayState::Playing, PlayState::MediaEnded,
                                                    PlayState::Stopped}))
            << before_end_s;
    }
}
