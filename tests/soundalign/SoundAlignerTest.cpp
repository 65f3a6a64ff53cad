#include "SoundAligner.h"

#include "SceneSound.h"
#include "WmvFixture.h"

#include <QTemporaryDir>
#include <chrono>
#include <cmath>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <numbers>

namespace {

constexpr int kAudioRate = 22050;
constexpr double kLength_s = 20.0;
// Longer than the job would read before a first report of progress.
constexpr auto kNoHang = std::chrono::seconds(120);

class SoundAlignerTest : public ::testing::Test {
protected:
    // A channel whose camera started offset_s after the reference's, hearing the scene's clicks.
    std::string channel(const std::string& name, double offset_s, bool audio = true,
                        double length_s = kLength_s) {
        return write(name, fixture::sceneSound({}, offset_s, length_s, kAudioRate, ++noise_seed_),
                     length_s, audio);
    }

    // A channel whose sound is a steady tone of tone_hz at amplitude (0 is a silent track).
    std::string tone(const std::string& name, double tone_hz, float amplitude) {
        std::vector<float> sound(static_cast<std::size_t>(kLength_s * kAudioRate));
        for (std::size_t i = 0; i < sound.size(); ++i)
            sound[i] = amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * tone_hz *
                                                               double(i) / kAudioRate));
        return write(name, std::move(sound), kLength_s, true);
    }

    // A small mono recording of length_s with sound (or without any sound track).
    std::string write(const std::string& name, std::vector<float> sound, double length_s,
                      bool audio) {
        fixture::WmvSpec spec;
        spec.width = 64;
        spec.height = 48;
        spec.duration_s = length_s;
        spec.audio = audio;
        spec.audio_rate_hz = kAudioRate;
        spec.audio_channels = 1;
        spec.sound = std::move(sound);
        const std::string path = dir_.filePath(QString::fromStdString(name)).toStdString();
        EXPECT_EQ(fixture::writeWmv(path, spec), "");
        return path;
    }

    // Runs the job to its end and returns its report.
    SoundAligner::Report align(std::vector<std::string> files, int reference) {
        std::promise<SoundAligner::Report> done;
        auto report = done.get_future();
        SoundAligner aligner(std::move(files), reference, {},
                             {{}, [&](const SoundAligner::Report& r) { done.set_value(r); }});
        EXPECT_EQ(report.wait_for(kNoHang), std::future_status::ready);
        return report.get();
    }

    QTemporaryDir dir_;
    std::uint32_t noise_seed_ = 0;
};

TEST_F(SoundAlignerTest, ProposesEveryChannelsOffsetWithinAFrame) {
    const std::vector<double> offsets_s = {0.0, 0.48, -1.2, 3.04, -4.5};
    std::vector<std::string> files;
    for (double offset_s : offsets_s)
        files.push_back(channel(QString("c%1.wmv").arg(files.size()).toStdString(), offset_s));
    // The reference is the audible channel, wherever it lies: offsets are counted from its.
    const int reference = 2;

    const SoundAligner::Report report = align(files, reference);

    EXPECT_FALSE(report.cancelled);
    ASSERT_EQ(report.channels.size(), offsets_s.size());
    for (std::size_t i = 0; i < offsets_s.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(report.channels[i].index, int(i));
        EXPECT_EQ(report.channels[i].match.verdict, SoundMatch::Verdict::Matched);
        EXPECT_NEAR(report.channels[i].match.offset_s, offsets_s[i] - offsets_s[reference], 0.040);
    }
    EXPECT_EQ(report.channels[reference].match.confidence, 1.0);
}

TEST_F(SoundAlignerTest, TellsChannelsWithoutSoundAndUnreadableFiles) {
    const std::string missing = dir_.filePath("missing.wmv").toStdString();
    const SoundAligner::Report report =
        align({channel("reference.wmv", 0.0), channel("mute.wmv", 1.0, false), missing}, 0);

    ASSERT_EQ(report.channels.size(), 3u);
    EXPECT_EQ(report.channels[0].match.verdict, SoundMatch::Verdict::Matched);
    EXPECT_EQ(report.channels[1].match.verdict, SoundMatch::Verdict::NoSound);
    EXPECT_EQ(report.channels[2].match.verdict, SoundMatch::Verdict::Unreadable);
    EXPECT_NE(report.channels[2].match.problem, "");
}

// The sound is compared below 1 kHz: a loud tone above it is sound there is nothing to compare of,
// which the user is told, rather than no sound.
TEST_F(SoundAlignerTest, SoundOnlyAboveTheBandComparedIsToldFromSilence) {
    const SoundAligner::Report report =
        align({channel("reference.wmv", 0.0), tone("whistle.wmv", 1500.0, 0.5f),
               tone("silent.wmv", 2000.0, 0.0f), tone("hum.wmv", 300.0, 0.5f)},
              0);

    ASSERT_EQ(report.channels.size(), 4u);
    EXPECT_EQ(report.channels[1].match.verdict, SoundMatch::Verdict::NothingToCompare);
    EXPECT_EQ(report.channels[2].match.verdict, SoundMatch::Verdict::NoSound);
    // A steady tone in the band is sound, though nothing in it says when.
    EXPECT_EQ(report.channels[3].match.verdict, SoundMatch::Verdict::NoClearMatch);

    const SoundAligner::Report against_whistle =
        align({tone("whistle.wmv", 1500.0, 0.5f), channel("other.wmv", 1.0)}, 0);
    ASSERT_EQ(against_whistle.channels.size(), 2u);
    EXPECT_EQ(against_whistle.channels[0].match.verdict, SoundMatch::Verdict::NothingToCompare);
    EXPECT_EQ(against_whistle.channels[1].match.verdict, SoundMatch::Verdict::NoClearMatch);
}

TEST_F(SoundAlignerTest, NothingMatchesAReferenceWithoutSound) {
    const SoundAligner::Report report =
        align({channel("mute.wmv", 0.0, false), channel("other.wmv", 1.0)}, 0);

    ASSERT_EQ(report.channels.size(), 2u);
    EXPECT_EQ(report.channels[0].match.verdict, SoundMatch::Verdict::NoSound);
    EXPECT_EQ(report.channels[1].match.verdict, SoundMatch::Verdict::NoClearMatch);
}

// Cancelled at its first report of progress, the job reads no file to its end.
TEST_F(SoundAlignerTest, CancelStopsTheJobAtOnce) {
    std::vector<std::string> files;
    for (int i = 0; i < 4; ++i)
        files.push_back(channel(QString("long%1.wmv").arg(i).toStdString(), 0.5 * i, true, 120.0));
    std::promise<SoundAligner::Report> done;
    auto report = done.get_future();
    std::vector<double> progress;
    std::unique_ptr<SoundAligner> aligner;
    std::promise<void> started;
    auto start = started.get_future();
    aligner = std::make_unique<SoundAligner>(
        files, 0, SoundAligner::Options{},
        SoundAligner::Callbacks{[&](double fraction) {
                                    start.wait();
                                    progress.push_back(fraction);
                                    aligner->cancel();
                                },
                                [&](const SoundAligner::Report& r) { done.set_value(r); }});
    started.set_value();

    ASSERT_EQ(report.wait_for(kNoHang), std::future_status::ready);
    const SoundAligner::Report result = report.get();
    EXPECT_TRUE(result.cancelled);
    EXPECT_TRUE(result.channels.empty());
    ASSERT_EQ(progress.size(), 1u);
    EXPECT_LT(progress.front(), 0.1);
}

// Destroyed while it works, the job stops and says nothing more.
TEST_F(SoundAlignerTest, DestroyingTheJobStopsItSilently) {
    std::vector<std::string> files;
    for (int i = 0; i < 2; ++i)
        files.push_back(channel(QString("long%1.wmv").arg(i).toStdString(), 0.5 * i, true, 120.0));
    std::promise<void> working;
    std::once_flag once;
    bool finished = false;
    {
        SoundAligner aligner(files, 0, {},
                             {[&](double) { std::call_once(once, [&] { working.set_value(); }); },
                              [&](const SoundAligner::Report&) { finished = true; }});
        ASSERT_EQ(working.get_future().wait_for(kNoHang), std::future_status::ready);
    }
    EXPECT_FALSE(finished);
}

} // namespace
