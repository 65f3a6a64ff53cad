// Random operations on several players at once: nothing may crash, hang or race (run it under
// ThreadSanitizer too), and afterwards the players still show exact frames.
#include "PlayerTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>
#include <gtest/gtest.h>
#include <random>

using namespace playertest;

namespace {

// Drives three players from one seeded random sequence over two small generated files and a path
// with no file behind it, then reopens each player and checks one seek. The event loop runs only
// on some steps, so operations pile up on a player before its earlier signals are handled.
fixture::WmvSpec stressSpec(double duration_s, int gop, bool audio) {
    fixture::WmvSpec s;
    s.width = 128;
    s.height = 96;
    s.duration_s = duration_s;
    s.keyframe_interval_frames = gop;
    s.audio = audio;
    s.audio_rate_hz = 16000;
    s.audio_channels = 1;
    return s;
}

} // namespace

TEST(MediaPlayerStress, RandomOperationsOnSeveralPlayers) {
    // The second file has key frames 50 frames apart, so most seeks in it must decode forward from
    // an earlier one.
    const std::vector<QString> paths = {
        fixturePath("stress_a", stressSpec(1.5, 10, true)),
        fixturePath("stress_b", stressSpec(3.0, 50, false)),
        QDir(scratchFolder()).filePath("absent.wmv"),
    };
    std::vector<std::unique_ptr<TestPlayer>> players;
    for (int i = 0; i < 3; ++i)
        players.push_back(std::make_unique<TestPlayer>(i == 1 ? QSize(60, 40) : QSize()));

    // The fixed seed repeats the choices from run to run; thread timing still varies.
    std::mt19937 random(12345);
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    for (int step = 0; step < 3000; ++step) {
        TestPlayer& t = *players[static_cast<std::size_t>(pick(3))];
        switch (pick(11)) {
        case 0:
            t.player.setURL(paths[static_cast<std::size_t>(pick(3))]);
            break;
        case 1:
        case 2:
            t.player.play();
            break;
        case 3:
            t.player.pause();
            break;
        case 4:
            t.player.stop();
            break;
        case 5:
        case 6:
            // Ranges from -0.5 to 3.49 s, so it falls before the start and past the end of both
            // files.
            t.player.setCurrentPosition(pick(400) / 100.0 - 0.5);
            break;
        case 7:
            t.player.setMute(pick(2) == 0);
            break;
        case 8:
            // Closing happens in about one step of 44, which leaves the players open long enough
            // for the other operations to matter.
            if (pick(4) == 0)
                t.player.close();
            break;
        case 9:
            t.sink.setDisplaySize(QSize(20 + pick(300), 20 + pick(200)));
            break;
        default:
            (void)t.player.currentPosition();
            (void)t.player.statistics();
            break;
        }
        if (step % 3 == 0)
            QCoreApplication::processEvents();
        // Now and then a pause of up to 19 ms lets the players' threads catch up; other steps
        // follow without one.
        if (step % 20 == 0)
            QThread::msleep(static_cast<unsigned long>(pick(20)));
    }

    // Every player is still fully usable.
    for (auto& t : players) {
        t->sink.setDisplaySize(QSize());
        // The random steps may leave any state behind; with auto start off, opening must end in
        // Stopped.
        t->player.setAutoStart(false);
        ASSERT_TRUE(t->open(paths[1]));
        ASSERT_EQ(t->player.playState(), PlayState::Stopped);
        ASSERT_TRUE(t->waitForPictureIndex(0));
        const double first_s = t->sink.position_s();
        t->player.setCurrentPosition(2.0);
        // With the first frame at 0.04 s, (2.0 - 0.04) * 25 gives frame 49; the small addend keeps
        // a result just under 49 from being cut to 48.
        EXPECT_TRUE(t->waitForPictureIndex(static_cast<int>((2.0 - first_s) * 25 + 1e-6)))
            << t->sink.frameIndex() << " at " << t->sink.position_s() << ", first " << first_s;
    }
}
