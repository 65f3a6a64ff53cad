// The audio ring keeps sound within a small window of the player's timeline: late audio is
// skipped, early audio waits behind silence, held playback gives silence.
#include "AudioRing.h"

#include "MasterClock.h"

#include <QByteArray>
#include <gtest/gtest.h>
#include <memory>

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
    for (const Case& c :
         {Case{"on time", 0.0, 100, 0}, Case{"slightly late, played", -0.02, 100, 0},
          Case{"late, skipped to the position", -0.3, 100, 0},
          Case{"slightly early, played", 0.02, 100, 0},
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
