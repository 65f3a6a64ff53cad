// Files that cannot be opened, damaged files, and operations at awkward moments.
#include "Logger.h"
#include "PlayerTestSupport.h"
#include "RecordingFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <random>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace playertest;

namespace {

// With 25 frames a second and a key frame every 25, there is one key frame a second. Three seconds
// hold 75 pictures, numbered 0 to 74, which the bounds in the tests below rest on.
fixture::WmvSpec smallSpec(double duration_s) {
    fixture::WmvSpec s;
    s.width = 160;
    s.height = 128;
    s.fps = 25;
    s.duration_s = duration_s;
    s.keyframe_interval_frames = 25;
    s.audio_rate_hz = 22050;
    s.audio_channels = 1;
    return s;
}

// The undamaged recording the tests share. Those that need a broken one read its bytes and write a
// changed copy under another name.
QString sample() {
    return fixturePath("bad_input_sample", smallSpec(3.0));
}

// A file that cannot be opened reads as empty, just like one with nothing in it, so a caller that
// needs the contents checks the size.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces a file of the same name from an earlier run. A failed open or a short write gives an
// empty path instead of a partly written file.
QString writeFile(const QString& name, const QByteArray& bytes) {
    const QString path = QDir(scratchFolder()).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

} // namespace

// Each case gets a fresh player, so its recorded states hold nothing from the case before. They
// must be exactly Transitioning then Stopped, with no other state passed through and none
// repeated.
TEST(MediaPlayerBadInput, UnopenableFilesLeaveThePlayerStoppedWithAReason) {
    // The fixed seed makes the garbage the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(7);
    QByteArray garbage(64 * 1024, '\0');
    for (char& byte : garbage)
        byte = static_cast<char>(random());
    QByteArray header_only = readAll(sample()).left(600);
    struct Case {
        const char* name;
        QString path;
    };
    const std::vector<Case> cases = {
        {"missing", QDir(scratchFolder()).filePath("missing.wmv")},
        {"empty", writeFile("empty.wmv", QByteArray())},
        {"garbage", writeFile("garbage.wmv", garbage)},
        {"text", writeFile("text.wmv", QByteArray("not a video at all\n"))},
        {"header only", writeFile("header.wmv", header_only)},
        {"folder", scratchFolder()},
    };
    for (const Case& c : cases) {
        TestPlayer t;
        t.player.setURL(c.path);
        ASSERT_TRUE(t.waitForState(PlayState::Stopped)) << c.name;
        EXPECT_FALSE(t.player.errorString().isEmpty()) << c.name;
        EXPECT_EQ(t.states, (std::vector{PlayState::Transitioning, PlayState::Stopped})) << c.name;
        // With no file open, playing and seeking must change nothing: the state stays Stopped and
        // the position 0, although 1.0 was asked for.
        t.player.play();
        t.player.setCurrentPosition(1.0);
        EXPECT_EQ(t.player.playState(), PlayState::Stopped) << c.name;
        EXPECT_EQ(t.player.currentPosition(), 0.0) << c.name;
        EXPECT_EQ(t.sink.pictures(), 0) << c.name;
    }
}

TEST(MediaPlayerBadInput, APipeIsRefusedRatherThanWaitedOn) {
    // Opening a pipe for reading waits until something writes to it, where no interrupt reaches:
    // the player would never stop, nor could it be destroyed.
    const QString path = QDir(scratchFolder()).filePath("silent-pipe.wmv");
    // mkfifo fails when the name already exists, so a pipe left by an earlier run has to go first.
    QFile::remove(path);
    ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        // A player stuck on the pipe is let go after a while, so the test fails rather than
        // hangs. Opened without waiting, as a player that refused the pipe never opens it.
        for (int waited_ms = 0; !done && waited_ms < 2000; waited_ms += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        for (int tries = 0; !done && tries < 1000; ++tries) {
            // Without a reader, a non-blocking open for writing fails at once, so a descriptor
            // means that something has the pipe open for reading. The text and the close then give
            // a stuck reader some data and an end of file.
            const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                const char text[] = "not a video at all\n";
                [[maybe_unused]] const auto written = ::write(fd, text, sizeof text - 1);
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    {
        // The player lives in its own scope so that it is destroyed while the writer still runs; a
        // destructor stuck on the pipe can then be let go too.
        TestPlayer t;
        t.player.setURL(path);
        // EXPECT rather than ASSERT, because an early return would destroy a thread not yet
        // joined, which ends the whole program.
        EXPECT_TRUE(t.waitForState(PlayState::Stopped));
        EXPECT_EQ(t.player.errorString().toStdString(), "not a regular file");
    }
    // Set before the join, or the writer would go through its full wait and all its tries, more
    // than ten seconds.
    done = true;
    writer.join();
}

// The newline is in the name of a file that is not there, so the failed open itself writes the
// entry. The log must hold one line, with the newline shown as \x0a.
TEST(MediaPlayerBadInput, TheNameOfAFileThatCannotOpenCannotForgeALogLine) {
    QTemporaryDir folder;
    const QString log_path = folder.filePath("viewer.log");
    AppLog.SetLogFile(log_path.toStdString(), 5);
    {
        TestPlayer t;
        t.player.setURL(QDir(scratchFolder()).filePath("cam\n2026-12-17 00:00:00.000 forged.wmv"));
        EXPECT_TRUE(t.waitForState(PlayState::Stopped));
    }
    AppLog.SetLogFile("", 0);
    const QList<QByteArray> lines = readAll(log_path).trimmed().split('\n');
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains("Player cannot open ")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains("cam\\x0a2026-12-17 00:00:00.000 forged.wmv"))
        << lines[0].toStdString();
}

// The failing open is started first and is still to be waited for when the good player opens and
// plays. Picture 10 is 0.4 s in, so the good player must really run on and not just show its first
// picture.
TEST(MediaPlayerBadInput, FailingPlayerDoesNotHoldUpAnother) {
    TestPlayer good;
    TestPlayer bad;
    bad.player.setURL(QDir(scratchFolder()).filePath("nothing.wmv"));
    ASSERT_TRUE(good.open(sample()));
    good.player.play();
    EXPECT_TRUE(bad.waitForState(PlayState::Stopped));
    EXPECT_TRUE(waitFor([&] { return good.sink.frameIndex() >= 10; }));
}

// Two kinds of damage: a file cut to 60 percent of its bytes, and one of full length with 64
// random bytes written over every 3000. The first 4000 bytes stay whole in the second. Both must
// open, play and end in the usual way.
TEST(MediaPlayerBadInput, DamagedFilesPlayToWhereTheirDataEnds) {
    const QByteArray whole = readAll(sample());
    ASSERT_GT(whole.size(), 10000);
    QByteArray corrupt = whole;
    std::mt19937 random(11);
    for (qsizetype at = 4000; at + 64 < corrupt.size(); at += 3000)
        for (int i = 0; i < 64; ++i)
            corrupt[at + i] = static_cast<char>(random());
    struct Case {
        const char* name;
        QString path;
        int min_last_index;
        int max_last_index;
        bool decoders_complain; // a cut file may end in a part packet or not
    };
    // Sixty percent of 75 pictures is about 45, but bytes are not spread evenly over pictures,
    // hence the wide range of 20 to 60. The corrupt file keeps its length, so it may reach picture
    // 74, the last there is.
    const std::vector<Case> cases = {
        {"truncated", writeFile("truncated.wmv", whole.left(whole.size() * 6 / 10)), 20, 60, false},
        {"corrupt", writeFile("corrupt.wmv", corrupt), 40, 74, true},
    };
    for (const Case& c : cases) {
        TestPlayer t;
        ASSERT_TRUE(t.open(c.path)) << c.name;
        ASSERT_EQ(t.player.playState(), PlayState::Stopped)
            << c.name << t.player.errorString().toStdString();
        t.player.play();
        ASSERT_TRUE(waitFor([&] { return t.player.playState() == PlayState::Stopped; }, 6000))
            << c.name;
        EXPECT_EQ(t.states.back(), PlayState::Stopped) << c.name;
        // Guards the index below: with fewer than two states, size() - 2 would wrap round to a
        // huge number.
        ASSERT_GE(t.states.size(), 2u);
        EXPECT_EQ(t.states[t.states.size() - 2], PlayState::MediaEnded) << c.name;
        // The picture shown last is one that was really in the file (the pattern reads back).
        const int last = t.sink.frameIndex();
        EXPECT_GE(last, c.min_last_index) << c.name;
        EXPECT_LE(last, c.max_last_index) << c.name;
        // Damage the decoders notice is counted, not passed over in silence.
        if (c.decoders_complain) {
            EXPECT_GT(t.player.statistics().decode_failures, 0) << c.name;
        }
    }
}

// Today's recorders cut short, as a camera that lost its power leaves them: a container that is
// read as it streams (Matroska, MPEG-TS) plays to where its data ends; an MP4 whose index was to be
// written last cannot be read, and says why.
TEST(MediaPlayerBadInput, RecordingsCutShortPlayWhatTheyHoldOrSayWhy) {
    struct Case {
        const char* format;
        const char* extension;
        bool plays;
    };
    for (const Case& c :
         {Case{"matroska", "mkv", true}, Case{"mpegts", "ts", true}, Case{"mp4", "mp4", false}}) {
        SCOPED_TRACE(c.format);
        fixture::RecordingSpec spec;
        spec.format = c.format;
        spec.frames = 75;
        spec.b_frames = 2;
        const std::string whole =
            QDir(scratchFolder()).filePath(QString("whole.%1").arg(c.extension)).toStdString();
        ASSERT_EQ(fixture::writeRecording(whole, spec), "");
        const QByteArray bytes = readAll(QString::fromStdString(whole));
        const QString cut =
            writeFile(QString("cut.%1").arg(c.extension), bytes.left(bytes.size() / 2));
        TestPlayer t;
        ASSERT_TRUE(t.open(cut));
        if (!c.plays) {
            EXPECT_EQ(t.player.playState(), PlayState::Stopped);
            EXPECT_FALSE(t.player.errorString().isEmpty());
            continue;
        }
        ASSERT_TRUE(t.player.errorString().isEmpty()) << t.player.errorString().toStdString();
        t.player.play();
        ASSERT_TRUE(waitFor([&] { return t.player.playState() == PlayState::Stopped; }, 6000));
        // The last picture shown is one the file really held, about half of them.
        EXPECT_GE(t.sink.frameIndex(), 20);
        EXPECT_LE(t.sink.frameIndex(), 60);
    }
}

// The rounds take turns: close at once, play then close, and open again over the open under way.
// Repeating them lets the interruption fall at different moments of the opening.
TEST(MediaPlayerBadInput, CloseOrReopenWhileOpeningIsSafe) {
    for (int round = 0; round < 30; ++round) {
        TestPlayer t;
        t.player.setURL(sample());
        if (round % 3 == 1)
            t.player.play();
        if (round % 3 == 2)
            t.player.setURL(sample()); // replaces the open in progress
        else
            t.player.close();
        if (round % 3 == 2) {
            ASSERT_TRUE(t.waitForState(PlayState::Stopped));
            EXPECT_TRUE(t.waitForPictureIndex(0));
        } else {
            // Gives anything still on its way from the abandoned open time to arrive; it must not
            // move the player out of Undefined.
            spin(5);
            EXPECT_EQ(t.player.playState(), PlayState::Undefined);
        }
    }
    // A player destroyed while its file opens.
    for (int round = 0; round < 10; ++round) {
        auto player = std::make_unique<MediaPlayer>();
        player->setURL(sample());
        // Destroyed without the event loop having run since setURL, so the opening gets no chance
        // to report first.
        player.reset();
    }
}

TEST(MediaPlayerBadInput, HundredsOfSeeksASecondEndOnTheLastTarget) {
    TestPlayer t;
    ASSERT_TRUE(t.open(sample()));
    ASSERT_TRUE(t.waitForPictureIndex(0));
    // With sound in the file the pictures need not start at 0, so the first one's time is kept to
    // work out the expected index at the end.
    const double first_s = t.sink.position_s();
    t.player.play();
    std::mt19937 random(3);
    std::uniform_real_distribution<double> where(0.0, 2.9);
    // Paced like a scrubbing mouse at its fastest: several hundred seeks a second, however fast the
    // engine keeps up.
    for (int seeks = 1; seeks <= 400; ++seeks) {
        // Events are handled only after every fourth seek, so seeks pile up in between and newer
        // targets overtake older ones.
        t.player.setCurrentPosition(where(random));
        if (seeks % 4 == 0)
            QCoreApplication::processEvents();
        QThread::usleep(1500);
    }
    t.player.pause();
    t.player.setCurrentPosition(1.5);
    // The picture at or before 1.5 s, counted from the first one. With first_s at 0 that is 37.5,
    // cut to 37. The small addition keeps a product that should be whole, but comes out just under
    // it, from being cut to the picture before.
    const int expected = static_cast<int>((1.5 - first_s) * 25 + 1e-6);
    EXPECT_TRUE(t.waitForPictureIndex(expected)) << t.sink.frameIndex();
    spin(100);
    EXPECT_EQ(t.sink.frameIndex(), expected) << "no stale picture arrives after the last seek";
}
