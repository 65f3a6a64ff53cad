// The audio ring keeps sound on the player's timeline: sound that starts starts right on it, sound
// that flows on may stray within a small window before late audio is skipped and early audio waits
// behind silence; what the device has taken but not played yet is heard first; held playback gives
// silence; sound stretched to a rate holds that much more media per second of sound.
#include "AudioRing.h"

#include "ManualClock.h"
#include "MasterClock.h"

#include <QByteArray>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {

constexpr int kRate = 1000; // one 16-bit mono sample per millisecond keeps the arithmetic plain

QAudioFormat monoFormat() {
    QAudioFormat format;
    format.setSampleRate(kRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}

// ms samples of one value.
QByteArray tone(int ms, qint16 value) {
    QByteArray data(ms * 2, Qt::Uninitialized);
    auto* samples = reinterpret_cast<qint16*>(data.data());
    for (int i = 0; i < ms; ++i)
        samples[i] = value;
    return data;
}

// A timeline running from 10 s since the clock's present.
std::shared_ptr<Timeline> runningFrom10s(const ManualClock& clock) {
    auto timeline = std::make_shared<Timeline>();
    timeline->moveTo(10.0, clock.now());
    timeline->run(clock.now());
    return timeline;
}

std::vector<qint16> drainSamples(AudioRing& ring, int ms) {
    QByteArray out(ms * 2, '\x7f');
    const qint64 got = ring.drain(out.data(), out.size());
    EXPECT_EQ(got, out.size());
    const auto* samples = reinterpret_cast<const qint16*>(out.constData());
    return std::vector<qint16>(samples, samples + ms);
}

int countOf(const std::vector<qint16>& samples, qint16 value) {
    return static_cast<int>(std::count(samples.begin(), samples.end(), value));
}

} // namespace

TEST(AudioRing, HeldTimelineGivesSilenceAndKeepsTheSound) {
    auto timeline = std::make_shared<Timeline>();
    AudioRing ring(monoFormat(), timeline);
    ring.push(tone(100, 500), 0.0, 0);
    const auto samples = drainSamples(ring, 50);
    EXPECT_EQ(countOf(samples, 0), 50);
    EXPECT_NEAR(ring.queued_s(), 0.1, 1e-9);
}

TEST(AudioRing, KeepsSoundWithinTheWindowOfTheTimeline) {
    struct Case {
        const char* name;
        double chunk_at_s; // where the chunk lies, relative to the timeline's position
        int expect_tone;   // samples of the tone in the first 100 ms drained
        int expect_silence;
    };
    for (const Case& c : {Case{"on time", 0.0, 100, 0},
                          Case{"slightly late, starts at the position", -0.02, 100, 0},
                          Case{"late, skipped to the position", -0.3, 100, 0},
                          Case{"slightly early, silence first", 0.02, 80, 20},
                          Case{"early, silence first", 0.06, 40, 60}}) {
        auto timeline = std::make_shared<Timeline>();
        const auto now = MasterClock::now();
        timeline->moveTo(10.0, now);
        timeline->run(now);
        AudioRing ring(monoFormat(), timeline);
        ring.push(tone(400, 500), 10.0 + c.chunk_at_s, 0);
        const auto samples = drainSamples(ring, 100);
        EXPECT_NEAR(countOf(samples, 500), c.expect_tone, 3) << c.name;
        EXPECT_NEAR(countOf(samples, 0), c.expect_silence, 3) << c.name;
        if (c.chunk_at_s < -0.1) {
            EXPECT_LT(ring.queued_s(), 0.4 - 0.3 - 0.1 + 0.01)
                << c.name << ": the late part is gone";
        }
    }
}

TEST(AudioRing, SoundStretchedToARateHoldsThatMuchMediaPerSecond) {
    for (const double rate : {0.25, 0.5, 2.0, 4.0}) {
        SCOPED_TRACE(rate);
        auto clock = std::make_shared<ManualClock>();
        auto timeline = runningFrom10s(*clock);
        timeline->setRate(rate, clock->now());
        AudioRing ring(monoFormat(), timeline, clock);
        // 100 ms of sound each, the first beginning 50 ms of sound before the timeline's
        // position: that half is late and skipped.
        for (int k = 0; k < 5; ++k)
            ring.push(tone(100, static_cast<qint16>(k + 1)), 10.0 + (0.1 * k - 0.05) * rate, 0,
                      rate);
        EXPECT_NEAR(*ring.headPosition_s(), 10.0 - 0.05 * rate, 1e-9);
        const auto samples = drainSamples(ring, 100);
        EXPECT_NEAR(countOf(samples, 1), 50, 1);
        EXPECT_NEAR(countOf(samples, 2), 50, 1);
        // The position reached by the last byte taken, a tenth of a second of sound on.
        EXPECT_NEAR(*ring.headPosition_s(), 10.0 + 0.1 * rate, 0.002 * rate);
        // Without a device, the chunks that end before a position go.
        ring.discardBefore(10.0 + 0.3 * rate);
        EXPECT_NEAR(*ring.headPosition_s(), 10.0 + 0.25 * rate, 1e-9);
    }
}

TEST(AudioRing, SoundTheDeviceHasTakenButNotPlayedIsHeardFirst) {
    struct Case {
        const char* name;
        double played_s; // of the 200 ms of silence the device took while the timeline was held
        qint16 first;    // the first 100 ms heard: 50 ms of this chunk...
        qint16 second;   // ...then 50 ms of this one
    };
    for (const Case& c : {Case{"all played: heard at once", 0.2, 1, 1},
                          Case{"50 ms to go", 0.15, 1, 2}, Case{"100 ms to go", 0.1, 2, 2},
                          Case{"more played than the time since it began", 5.0, 1, 1},
                          Case{"nothing played yet: not believed yet, silence", 0.0, 0, 0}}) {
        auto clock = std::make_shared<ManualClock>();
        auto timeline = std::make_shared<Timeline>();
        AudioRing ring(monoFormat(), timeline, clock);
        double played_s = 0.0;
        ring.setPlayedSource([&] { return played_s; });
        drainSamples(ring, 200);
        clock->advance(0.2);
        played_s = c.played_s;
        timeline->moveTo(10.0, clock->now());
        timeline->run(clock->now());
        for (int k = 0; k < 5; ++k)
            ring.push(tone(100, static_cast<qint16>(k + 1)), 10.0 + 0.1 * k, 0);
        const auto samples = drainSamples(ring, 100);
        EXPECT_EQ(countOf(samples, c.first), c.first == c.second ? 100 : 50) << c.name;
        EXPECT_EQ(countOf(samples, c.second), c.first == c.second ? 100 : 50) << c.name;
    }
}

TEST(AudioRing, ADeviceJustStartedPlaysALittleSilenceFirst) {
    auto clock = std::make_shared<ManualClock>();
    auto timeline = runningFrom10s(*clock);
    AudioRing ring(monoFormat(), timeline, clock);
    double played_s = 0.0;
    ring.setPlayedSource([&] { return played_s; });
    ring.push(tone(400, 1), 10.0, 0);
    EXPECT_EQ(countOf(drainSamples(ring, 50), 0), 50);
    clock->advance(AudioRing::kWarmUpSeconds);
    played_s = 0.05;
    const auto samples = drainSamples(ring, 100);
    EXPECT_EQ(countOf(samples, 1), 100) << "then the sound, on the clock";
}

TEST(AudioRing, SoundStartsOnceTheDevicesAccountOfWhatItPlayedMovesOn) {
    struct Case {
        const char* name;
        double moves_from_s;  // until then the account stands at the first read's 20 ms
        double first_sound_s; // since the device first read
    };
    for (const Case& c :
         {Case{"moving at once: after the shortest warm-up", 0.0, AudioRing::kWarmUpSeconds},
          Case{"standing still for a while: once seen moving", 0.2, 0.22},
          Case{"never moving: after the longest warm-up", 10.0,
               AudioRing::kLongestWarmUpSeconds}}) {
        auto clock = std::make_shared<ManualClock>();
        auto timeline = runningFrom10s(*clock);
        AudioRing ring(monoFormat(), timeline, clock);
        ring.push(tone(1000, 1), 10.0, 0);
        double played_s = 0.0;
        ring.setPlayedSource([&] { return played_s; });
        std::optional<double> first_sound_s;
        for (int k = 0; k < 30 && !first_sound_s; ++k) {
            const double at_s = 0.02 * k;
            played_s = 0.02 + std::max(0.0, at_s - c.moves_from_s);
            if (countOf(drainSamples(ring, 20), 1) == 20)
                first_sound_s = at_s;
            clock->advance(0.02);
        }
        ASSERT_TRUE(first_sound_s) << c.name;
        EXPECT_NEAR(*first_sound_s, c.first_sound_s, 1e-6) << c.name;
    }
}

TEST(AudioRing, ADeviceThatTakesOverHearsTheSoundDueNotWhatTheOneBeforeLeft) {
    auto clock = std::make_shared<ManualClock>();
    auto timeline = runningFrom10s(*clock);
    AudioRing ring(monoFormat(), timeline, clock);
    for (int k = 0; k < 10; ++k)
        ring.push(tone(100, static_cast<qint16>(k + 1)), 10.0 + 0.1 * k, 0);
    // Devices read through the QIODevice in small blocks, as sound devices do.
    const auto read = [&](int ms) {
        QByteArray out(ms * 2, '\x7f');
        EXPECT_EQ(ring.read(out.data(), out.size()), out.size());
        const auto* samples = reinterpret_cast<const qint16*>(out.constData());
        return std::vector<qint16>(samples, samples + ms);
    };
    ring.setPlayedSource([] { return 0.0; });
    read(20);
    ring.setPlayedSource({});
    // Sound switched off and on again: the next device starts 0.3 s later, and plays what it
    // takes as it goes.
    clock->advance(0.3);
    double played_s = 0.0;
    ring.setPlayedSource([&] { return played_s; });
    for (int k = 0; k < 5; ++k) {
        read(20);
        clock->advance(0.02);
        played_s += 0.02;
    }
    EXPECT_EQ(countOf(read(20), 5), 20) << "the sound due at 10.4 s, on the clock";
}

TEST(AudioRing, SoundThatFlowsOnStraysALittleBeforeItIsPutRight) {
    auto clock = std::make_shared<ManualClock>();
    auto timeline = std::make_shared<Timeline>();
    AudioRing ring(monoFormat(), timeline, clock);
    // The device plays nothing from now on: each drain is heard after the one before. (Its
    // account never moves, so it is believed only after the longest warm-up.)
    ring.setPlayedSource([] { return 0.0; });
    drainSamples(ring, 100);
    clock->advance(AudioRing::kLongestWarmUpSeconds);
    timeline->moveTo(10.0, clock->now());
    timeline->run(clock->now());
    ring.push(tone(100, 1), 10.1, 0);
    ring.push(tone(100, 2), 10.21, 0); // 10 ms after the first ends
    ring.push(tone(100, 3), 10.34, 0); // 30 ms after the second ends, 40 ms ahead of the clock
    EXPECT_EQ(countOf(drainSamples(ring, 100), 1), 100);
    EXPECT_EQ(countOf(drainSamples(ring, 100), 2), 100) << "a small stray is played on";
    const auto third = drainSamples(ring, 100);
    EXPECT_EQ(countOf(third, 0), 40) << "a large one is put right";
    EXPECT_EQ(countOf(third, 3), 60);
}

TEST(AudioRing, SoundWaitsForATimelineThatStartsLater) {
    auto clock = std::make_shared<ManualClock>();
    auto timeline = std::make_shared<Timeline>();
    timeline->moveTo(10.0, clock->now());
    timeline->run(MasterClock::after(clock->now(), 0.05));
    AudioRing ring(monoFormat(), timeline, clock);
    ring.push(tone(200, 1), 10.0, 0);
    const auto samples = drainSamples(ring, 100);
    EXPECT_EQ(countOf(samples, 0), 50);
    EXPECT_EQ(countOf(samples, 1), 50);
}

TEST(AudioRing, SoundOfAnOlderSeekIsNotTaken) {
    auto timeline = std::make_shared<Timeline>();
    AudioRing ring(monoFormat(), timeline);
    ring.clear(3);
    ring.push(tone(100, 500), 0.0, 2);
    EXPECT_EQ(ring.queued_s(), 0.0);
    ring.push(tone(100, 500), 0.0, 3);
    EXPECT_NEAR(ring.queued_s(), 0.1, 1e-9);
}

TEST(AudioRing, WithoutADeviceSoundIsDroppedOnTheClock) {
    auto timeline = std::make_shared<Timeline>();
    AudioRing ring(monoFormat(), timeline);
    ring.push(tone(100, 1), 0.0, 0);
    ring.push(tone(100, 2), 0.1, 0);
    ring.push(tone(100, 3), 0.2, 0);
    ring.discardBefore(0.15);
    EXPECT_NEAR(ring.queued_s(), 0.2, 1e-9) << "the chunk still playing stays";
}
