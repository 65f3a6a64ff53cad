// Sound played faster or slower through the tempo filter keeps its pitch, lasts its share of the
// time, and each piece that comes out says which media it holds: a tone beating on and off with
// media time is heard starting and stopping where the pieces say those times lie.
#include "TempoFilter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

constexpr int kRateHz = 48000;
constexpr int kChannels = 2;
constexpr double kToneHz = 1000.0;
constexpr double kLevel = 0.3;
// The tone sounds in the first half of every beat of media time.
constexpr double kBeat_s = 0.5;
constexpr double kLength_s = 4.0;
constexpr double kStart_s = 7.0; // where the media lies in its file

// The media's sound as 16-bit stereo, in pieces of `frames` frames.
std::vector<QByteArray> media(int frames) {
    std::vector<QByteArray> pieces;
    const int total = static_cast<int>(kLength_s * kRateHz);
    for (int first = 0; first < total; first += frames) {
        QByteArray piece(frames * kChannels * 2, Qt::Uninitialized);
        auto* samples = reinterpret_cast<std::int16_t*>(piece.data());
        for (int i = 0; i < frames; ++i) {
            const double t = static_cast<double>(first + i) / kRateHz;
            const bool on = std::fmod(t, kBeat_s) < kBeat_s / 2;
            const double value = on ? kLevel * std::sin(2 * M_PI * kToneHz * t) : 0.0;
            for (int c = 0; c < kChannels; ++c)
                samples[i * kChannels + c] = static_cast<std::int16_t>(std::lround(value * 32767));
        }
        pieces.push_back(piece);
    }
    return pieces;
}

struct Heard {
    std::vector<double> left;       // the first channel, full scale 1
    std::vector<double> position_s; // the media time of each sample, as the pieces say
};

Heard stretch(TempoFilter& filter) {
    Heard heard;
    double at_s = kStart_s;
    for (const QByteArray& piece : media(1024)) {
        for (const TempoFilter::Piece& out : filter.push(piece, at_s)) {
            const auto* samples = reinterpret_cast<const std::int16_t*>(out.data.constData());
            const auto frames = out.data.size() / (kChannels * 2);
            for (qsizetype i = 0; i < frames; ++i) {
                heard.left.push_back(samples[i * kChannels] / 32767.0);
                heard.position_s.push_back(out.position_s +
                                           static_cast<double>(i) / kRateHz * filter.tempo());
            }
        }
        at_s += 1024.0 / kRateHz;
    }
    return heard;
}

// How far from the nearest beat's start or middle the tone's level crosses half its level, as the
// positions say: one per crossing (in media seconds, negative: heard before its media time).
std::vector<double> edgeErrors(const Heard& heard) {
    const int window = kRateHz / 1000;
    const double half = kLevel / std::sqrt(2.0) / 2;
    std::vector<double> errors;
    double last = -1.0;
    for (std::size_t at = 0; at + window <= heard.left.size(); at += window / 4) {
        double energy = 0.0;
        for (int i = 0; i < window; ++i)
            energy += heard.left[at + i] * heard.left[at + i];
        const double level = std::sqrt(energy / window);
        if (last >= 0.0 && (last < half) != (level < half)) {
            const double media_s = heard.position_s[at + window / 2] - kStart_s;
            errors.push_back(media_s - std::round(media_s / (kBeat_s / 2)) * (kBeat_s / 2));
        }
        last = level;
    }
    return errors;
}

} // namespace

// A player heard at another speed keeps its filter while it plays: the filter's graph makes no
// threads of its own (its default is a pool of one per core, which never run for this filter).
TEST(TempoFilter, MakesNoThreads) {
    const auto threads = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                             std::filesystem::directory_iterator());
    };
    const auto before = threads();
    std::vector<std::unique_ptr<TempoFilter>> filters;
    for (const double tempo : {0.25, 0.5, 2.0, 4.0, 0.25, 0.5}) {
        filters.push_back(
            std::make_unique<TempoFilter>(AV_SAMPLE_FMT_S16, kRateHz, kChannels, tempo));
        ASSERT_TRUE(filters.back()->failure().empty()) << filters.back()->failure();
    }
    EXPECT_EQ(threads(), before);
}

TEST(TempoFilter, BelowWhereOneAtempoReachesTwoShareTheTempo) {
    EXPECT_EQ(TempoFilter::chain(0.25), (std::vector<double>{0.5, 0.5}));
    EXPECT_EQ(TempoFilter::chain(0.5), (std::vector<double>{0.5}));
    EXPECT_EQ(TempoFilter::chain(2.0), (std::vector<double>{2.0}));
    EXPECT_EQ(TempoFilter::chain(4.0), (std::vector<double>{4.0}));
    const std::vector<double> slow = TempoFilter::chain(0.3);
    ASSERT_EQ(slow.size(), 2u);
    EXPECT_NEAR(slow[0] * slow[1], 0.3, 1e-12);
}

TEST(TempoFilter, SoundKeepsItsPitchLastsItsShareAndIsHeardWhereItsPiecesSay) {
    for (const double tempo : {0.25, 0.5, 2.0, 4.0}) {
        SCOPED_TRACE(tempo);
        TempoFilter filter(AV_SAMPLE_FMT_S16, kRateHz, kChannels, tempo);
        ASSERT_TRUE(filter.failure().empty()) << filter.failure();
        const Heard heard = stretch(filter);
        // All of the media but what the filter still holds back (a window or two of it).
        const double heard_s = static_cast<double>(heard.left.size()) / kRateHz;
        EXPECT_NEAR(heard_s * tempo, kLength_s, 0.1);
        // The pitch: upward zero crossings in the middle of the first beat's tone.
        std::size_t from = 0;
        while (from < heard.left.size() && heard.position_s[from] < kStart_s + kBeat_s / 8)
            ++from;
        std::size_t to = from;
        while (to < heard.left.size() && heard.position_s[to] < kStart_s + kBeat_s * 3 / 8)
            ++to;
        ASSERT_GT(to, from + kRateHz / 50);
        int crossings = 0;
        for (std::size_t i = from + 1; i < to; ++i)
            crossings += heard.left[i - 1] < 0.0 && heard.left[i] >= 0.0;
        const double hz = crossings / (static_cast<double>(to - from) / kRateHz);
        EXPECT_NEAR(hz, kToneHz, kToneHz * 0.02);
        // The tone's edges where the positions put them: each within a window of the filter,
        // and on average within a few milliseconds.
        std::vector<double> errors = edgeErrors(heard);
        ASSERT_GE(errors.size(), static_cast<std::size_t>(2 * kLength_s / kBeat_s) - 2);
        double sum_s = 0.0;
        for (const double error_s : errors) {
            EXPECT_LT(std::abs(error_s), 0.04) << "an edge";
            sum_s += error_s;
        }
        EXPECT_LT(std::abs(sum_s / static_cast<double>(errors.size())), 0.005) << "on average";
    }
}

TEST(TempoFilter, SoundThatDoesNotFollowOnStartsAfresh) {
    TempoFilter filter(AV_SAMPLE_FMT_S16, kRateHz, kChannels, 2.0);
    const std::vector<QByteArray> pieces = media(4800);
    double last_s = 0.0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        // Half way the media jumps by a minute (a seek the filter was not told of).
        const double at_s = kStart_s + 0.1 * static_cast<double>(i) + (i >= 20 ? 60.0 : 0.0);
        for (const TempoFilter::Piece& out : filter.push(pieces[i], at_s)) {
            EXPECT_GE(out.position_s, last_s);
            if (i >= 20) {
                EXPECT_GE(out.position_s, kStart_s + 62.0 - 1e-9)
                    << "sound from before the jump came out after it";
            }
            last_s = out.position_s;
        }
    }
    EXPECT_GT(last_s, kStart_s + 63.0);
}
