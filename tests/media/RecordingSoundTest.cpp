// The engine's sound on recordings as today's cameras and recorders write them: AAC, Opus, MP3,
// AC-3 and PCM, in the containers that carry them, with the encoder's priming (an edit list in MP4,
// a codec delay in Matroska and WebM), a sound stream that starts after the pictures and MPEG-TS
// far from time 0. Each fixture's sound is silent but for a click where one picture starts; played
// on a stepped clock, the sound is taken from the engine's ring as a sound device takes it, and the
// click is heard when that picture is shown.
#include "AudioRing.h"
#include "MediaProbe.h"
#include "PlayerTestSupport.h"
#include "RecordingFixture.h"
#include "SteppedEngine.h"

#include <QDir>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

using playertest::waitFor;

struct SoundCase {
    const char* what;
    const char* extension;
    fixture::RecordingSpec spec;
};

constexpr int kClickFrame = 30;
// What a sound device takes at once, seconds.
constexpr double kTick_s = 0.01;
// A sample louder than this share of full scale is the click's.
constexpr double kHeardLevel = 0.3;
// How far the click may be heard from the start of its picture: within the picture's first
// quarter, so it is heard while that picture is on show.
constexpr double kInStep_s = 0.01;

fixture::RecordingSpec spec(const char* format, const char* video, const char* audio) {
    fixture::RecordingSpec spec;
    spec.format = format;
    spec.encoder = video;
    spec.width = 176;
    spec.height = 144;
    spec.b_frames = std::string(video) == "libx264" ? 2 : 0;
    spec.frames = 50;
    spec.keyframe_interval_frames = 25;
    spec.audio = true;
    spec.audio_encoder = audio;
    spec.click_frame = kClickFrame;
    return spec;
}

std::vector<SoundCase> cases() {
    std::vector<SoundCase> cases;
    cases.push_back(
        {"AAC in MP4, its priming cut by an edit list", "mp4", spec("mp4", "libx264", "aac")});
    fixture::RecordingSpec later = spec("mp4", "libx264", "aac");
    later.sound_delay_s = 0.3;
    cases.push_back({"AAC in MP4 starting 0.3 s after the pictures", "mp4", later});
    fixture::RecordingSpec ts = spec("mpegts", "libx264", "aac");
    ts.start_s = 31814.0;
    cases.push_back({"AAC in MPEG-TS from 31,814 s", "ts", ts});
    cases.push_back({"AAC in Matroska", "mkv", spec("matroska", "libx264", "aac")});
    cases.push_back({"Opus in WebM", "webm", spec("webm", "libvpx-vp9", "libopus")});
    fixture::RecordingSpec opus = spec("matroska", "libx264", "libopus");
    opus.sound_delay_s = 0.5;
    cases.push_back({"Opus in Matroska starting 0.5 s after the pictures", "mkv", opus});
    cases.push_back({"MP3 in MP4", "mp4", spec("mp4", "libx264", "libmp3lame")});
    // Not in AVI: it has no way to say the encoder's delay, and FFmpeg's muxer puts the pictures
    // a slot later instead, so no reader can tell where the sound belongs.
    cases.push_back({"MP3 in Matroska", "mkv", spec("matroska", "libx264", "libmp3lame")});
    cases.push_back({"AC-3 in MPEG-TS", "ts", spec("mpegts", "libx264", "ac3")});
    cases.push_back({"AC-3 in Matroska", "mkv", spec("matroska", "libx265", "ac3")});
    cases.push_back({"PCM in MOV", "mov", spec("mov", "libx264", "pcm_s16le")});
    fixture::RecordingSpec pcm = spec("avi", "mjpeg", "pcm_s16le");
    pcm.pixel_format = "yuvj420p";
    cases.push_back({"PCM in AVI", "avi", pcm});
    return cases;
}

class RecordingSound : public testing::TestWithParam<SoundCase> {};

TEST_P(RecordingSound, TheClickIsHeardWhenItsPictureIsShown) {
    const SoundCase& c = GetParam();
    for (const std::string& encoder : {c.spec.encoder, c.spec.audio_encoder})
        if (!fixture::hasEncoder(encoder))
            GTEST_SKIP() << "no " << encoder << " encoder";
    const std::string path =
        QDir(playertest::scratchFolder()).filePath(QString("clicks.") + c.extension).toStdString();
    ASSERT_EQ(fixture::writeRecording(path, c.spec), "");
    const MediaProbe::Result probed = MediaProbe().Probe(path);
    ASSERT_TRUE(probed.ok) << probed.error;
    const double click_s = probed.first_picture_s + static_cast<double>(kClickFrame) / c.spec.fps;

    SteppedEngine t(QString::fromStdString(path), true);
    ASSERT_TRUE(waitFor([&] { return t.shown_serial.load() >= 0; })) << "the first picture";
    // The test takes the sound from the ring, as a device does.
    t.engine.setAudioDevicePresent(true);
    AudioRing& ring = *t.engine.audioRing();
    ASSERT_TRUE(t.seek(click_s - 0.3));
    t.run();
    const qint64 tick_bytes =
        std::llround(kTick_s * ring.format().sampleRate()) * ring.format().bytesPerFrame();
    std::vector<char> sound(static_cast<std::size_t>(tick_bytes));
    std::optional<double> heard_s;
    for (int tick = 0; tick < 60 && !heard_s; ++tick) {
        const double at_s = t.timeline->position_s(t.clock->now());
        // A device takes what is there; the test waits for the decoder first.
        ASSERT_TRUE(waitFor([&] {
            const std::optional<double> head_s = ring.headPosition_s();
            return head_s && *head_s + ring.queued_s() >= at_s + kTick_s;
        })) << "the sound at "
            << at_s;
        ring.drain(sound.data(), tick_bytes);
        const auto* samples = reinterpret_cast<const std::int16_t*>(sound.data());
        for (qint64 i = 0; i < tick_bytes / 2 && !heard_s; ++i)
            if (std::abs(samples[i]) > kHeardLevel * 32767)
                heard_s = at_s + static_cast<double>(i / ring.format().channelCount()) /
                                     ring.format().sampleRate();
        ASSERT_TRUE(t.step(kTick_s)) << "the picture at " << at_s + kTick_s;
    }
    ASSERT_TRUE(heard_s) << "no click";
    EXPECT_NEAR(*heard_s, click_s, kInStep_s) << "heard at " << *heard_s;
    // The picture on show then is the click's.
    // The picture on show then is the click's (the ticks fall on its start).
    EXPECT_EQ(t.sink.frameIndex(), kClickFrame);
}

INSTANTIATE_TEST_SUITE_P(Codecs, RecordingSound, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<SoundCase>& info) {
                             return playertest::caseName(info.param.what);
                         });

} // namespace
