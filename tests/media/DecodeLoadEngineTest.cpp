// Players of one grid sharing one DecodeLoad, on a clock the test steps, while the load hears of
// pictures decoded late: they climb the ladder together, every player showing the same picture
// at every step, then show fewer pictures; a picture held after a reduced decoding is not taken as
// the exact one, a seek there brings it exactly; and once decoding keeps up they descend to every
// picture.
#include "DecodeLoad.h"
#include "EventLoopWait.h"
#include "PlayerTestSupport.h"
#include "RecordingFixture.h"
#include "SteppedEngine.h"
#include "TimingRules.h"

#include <QDir>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <thread>
#include <vector>

using testsupport::waitFor;

namespace {

constexpr int kFps = 25;
constexpr double kFrame_s = 1.0 / kFps;
constexpr int kKeyEveryFrames = 50;

// Two and a half minutes of H.264 with B-frames and a key frame every two seconds.
QString overloadFootage() {
    fixture::RecordingSpec spec;
    spec.fps = kFps;
    spec.frames = 150 * kFps;
    spec.b_frames = 2;
    spec.keyframe_interval_frames = kKeyEveryFrames;
    const QString path = QDir(playertest::scratchFolder()).filePath("overload.mp4");
    return fixture::writeRecording(path.toStdString(), spec).empty() ? path : QString();
}

struct Grid {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<DecodeLoad> load = std::make_shared<DecodeLoad>();
    std::vector<std::unique_ptr<SteppedEngine>> players;
    double sought_s = 0.0; // where the players were last sought

    std::vector<double> shown() const {
        std::vector<double> positions;
        for (const auto& player : players)
            positions.push_back(player->sink.position_s());
        return positions;
    }
    double position_s() const { return players[0]->timeline->position_s(clock->now()); }
    // Waits until no player decodes any more: each has its pictures ahead of the clock, however
    // slowly this machine decodes them.
    void decodedAhead() const {
        std::vector<std::int64_t> before;
        for (int i = 0; i < 500; ++i) {
            std::vector<std::int64_t> now;
            for (const auto& player : players)
                now.push_back(player->decoded());
            if (now == before)
                return;
            before = std::move(now);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    void advance(double seconds) {
        clock->advance(seconds);
        for (auto& player : players)
            player->engine.timelineChanged();
    }
    // The picture due at the clock's position of those the load in force keeps: the latest at or
    // before it (the presenter hands a picture over up to a few milliseconds early).
    double duePicture_s() const {
        const auto& timeline = *players[0]->timeline;
        double picture_s = std::floor((position_s() + 0.0045) / kFrame_s) * kFrame_s;
        for (; picture_s > 0.0; picture_s -= kFrame_s) {
            const auto due = timeline.dueTime(picture_s);
            const DecodeLoad::Reduction reduction = due ? load->at(*due) : DecodeLoad::Reduction{};
            const long frame = std::lround(picture_s / kFrame_s);
            if (reduction.key_frames_only
                    ? frame % kKeyEveryFrames == 0
                    : timing::keptAtSpeed(picture_s, kFrame_s, 1.0, reduction.pictures_per_s))
                break;
        }
        // A seek's own picture stays until the next one kept.
        return std::max(picture_s, sought_s);
    }
    // Four players of the footage run from the clock's instant.
    void start(const QString& path) {
        for (int i = 0; i < 4; ++i)
            players.push_back(std::make_unique<SteppedEngine>(path, false, clock, load));
        for (auto& player : players)
            ASSERT_TRUE(waitFor([&] { return player->shown_serial.load() >= 0; }));
        for (auto& player : players)
            player->timeline->run(clock->now());
        advance(0.0);
    }
    // The clock runs a frame at a time while the grid's load hears of pictures late_s late, as
    // from cells that cannot keep up (a scripted cost of decoding beside the players' own), until
    // `reached` (at most 40 s of the clock); at every step every player shows the picture due.
    void overloadUntil(double late_s,
                       const std::function<bool(const DecodeLoad::Reduction&)>& reached) {
        for (int step = 0; step < 40 * kFps && !reached(load->at(clock->now())); ++step) {
            advance(kFrame_s);
            for (int i = 0; i < 100; ++i)
                load->noteDecoded(late_s, kFrame_s, clock->now());
            ASSERT_TRUE(onOneInstant())
                << "at " << position_s() << " s: " << testing::PrintToString(shown()) << ", due "
                << duePicture_s() << ", level " << load->at(clock->now()).level;
            decodedAhead();
        }
    }
    // Every player shows the picture due: within 10 s of waiting, however slowly this machine
    // decodes.
    bool onOneInstant() const {
        const double due_s = duePicture_s();
        return waitFor(
            [&] {
                const std::vector<double> now = shown();
                return std::all_of(now.begin(), now.end(),
                                   [&](double at_s) { return std::abs(at_s - due_s) < 1e-3; });
            },
            10000);
    }
};

} // namespace

TEST(DecodeLoadOnEngines, AnOverloadedGridShowsFewerPicturesEvenlyOnOneInstant) {
    const QString path = overloadFootage();
    ASSERT_FALSE(path.isEmpty());
    Grid grid;
    grid.start(path);
    // Pictures a little late: the ladder climbs a rung at a time.
    grid.overloadUntil(0.3, [](const DecodeLoad::Reduction& r) { return r.pictures_per_s > 0.0; });
    ASSERT_FALSE(grid.load->at(grid.clock->now()).key_frames_only);
    ASSERT_GT(grid.load->at(grid.clock->now()).pictures_per_s, 0.0)
        << "the grid never showed fewer pictures; level " << grid.load->latest().level;

    // Two seconds a frame at a time: every player on the same picture at every step, one of
    // those the rung in force shows, and fewer than the recording holds.
    std::vector<std::set<double>> pictures(grid.players.size());
    for (int step = 0; step < 2 * kFps; ++step) {
        grid.advance(kFrame_s);
        ASSERT_TRUE(grid.onOneInstant())
            << "at " << grid.position_s() << " s: " << testing::PrintToString(grid.shown())
            << ", due " << grid.duePicture_s() << " level "
            << grid.load->at(grid.clock->now()).level << " decoded " << grid.players[0]->decoded()
            << " dropped " << grid.players[0]->engine.statistics().video_frames_dropped;
        const double picture_s = grid.shown()[0];
        const auto due = grid.players[0]->timeline->dueTime(picture_s);
        ASSERT_TRUE(due.has_value());
        const double pictures_per_s = grid.load->at(*due).pictures_per_s;
        EXPECT_TRUE(pictures_per_s == 0.0 ||
                    timing::keptAtSpeed(picture_s, kFrame_s, 1.0, pictures_per_s))
            << picture_s << " s is not a picture of " << pictures_per_s << " a second";
        for (std::size_t i = 0; i < grid.players.size(); ++i)
            pictures[i].insert(grid.players[i]->sink.position_s());
    }
    for (const auto& shown : pictures) {
        EXPECT_EQ(shown.size(), pictures[0].size()) << "a player showed more than another";
        EXPECT_LE(shown.size(), static_cast<std::size_t>(1.5 * kFps)) << "every picture shown";
    }

    // Held: the pictures on show were decoded without the loop filter, so none passes for the
    // exact one; a seek there brings it exactly, and so does a step on from it.
    const double held_s = grid.position_s();
    for (auto& player : grid.players)
        player->timeline->hold(grid.clock->now());
    for (auto& player : grid.players) {
        EXPECT_FALSE(player->engine.showsPosition(player->sink.position_s()));
        ASSERT_TRUE(player->seek(held_s));
        EXPECT_TRUE(player->engine.showsPosition(held_s));
        const double stepped_s = held_s + kFrame_s;
        EXPECT_EQ(player->stepTo(stepped_s), std::lround(stepped_s / kFrame_s));
        EXPECT_TRUE(player->engine.showsPosition(stepped_s));
        ASSERT_TRUE(player->seek(held_s));
    }
    grid.sought_s = held_s;

    // Decoding keeps up from now on: the grid comes back to every picture.
    for (auto& player : grid.players)
        player->timeline->run(grid.clock->now());
    grid.advance(0.0);
    for (int step = 0; step < 40 * kFps && grid.load->at(grid.clock->now()).level > 0; ++step) {
        grid.advance(kFrame_s);
        ASSERT_TRUE(grid.onOneInstant())
            << "at " << grid.position_s() << " s: " << testing::PrintToString(grid.shown())
            << ", due " << grid.duePicture_s() << ", level "
            << grid.load->at(grid.clock->now()).level;
        grid.decodedAhead();
    }
    EXPECT_EQ(grid.load->at(grid.clock->now()).level, 0);
}

// Above normal speed the pictures shown are those during which a slot of the grid's time begins:
// a channel recorded later than another (its time 0 further along the grid) leaves out the same
// instants of the grid, not the same instants of its own.
TEST(DecodeLoadOnEngines, ChannelsRecordedApartLeaveOutTheSameInstantsOfTheGrid) {
    fixture::RecordingSpec spec;
    spec.fps = kFps;
    spec.frames = 30 * kFps;
    const QString path = QDir(playertest::scratchFolder()).filePath("apart.mp4");
    ASSERT_EQ(fixture::writeRecording(path.toStdString(), spec), "");
    const double starts_s[] = {0.0, 0.12};
    Grid grid;
    for (const double start_s : starts_s) {
        grid.players.push_back(std::make_unique<SteppedEngine>(path, false, grid.clock));
        grid.players.back()->engine.setGridStart(start_s);
    }
    for (auto& player : grid.players) {
        ASSERT_TRUE(waitFor([&] { return player->shown_serial.load() >= 0; }));
        player->timeline->setRate(8.0, grid.clock->now());
        player->engine.rateChanged();
        player->timeline->run(grid.clock->now());
    }
    grid.advance(0.0);
    std::vector<std::set<double>> pictures(grid.players.size());
    for (int step = 0; step < 100; ++step) {
        grid.advance(0.02);
        // Each shows the picture of the slot begun last: at most a slot and a frame back.
        ASSERT_TRUE(waitFor([&] {
            const std::vector<double> now = grid.shown();
            return std::all_of(now.begin(), now.end(), [&](double at_s) {
                return at_s > grid.position_s() - 0.32 - kFrame_s - 1e-6 || grid.position_s() < 0.4;
            });
        })) << "at "
            << grid.position_s() << " s: " << testing::PrintToString(grid.shown());
        for (std::size_t i = 0; i < grid.players.size(); ++i)
            pictures[i].insert(grid.players[i]->sink.position_s());
    }
    for (std::size_t i = 0; i < grid.players.size(); ++i) {
        EXPECT_GT(pictures[i].size(), 20u);
        for (const double picture_s : pictures[i]) {
            if (picture_s == 0.0)
                continue; // the first picture, shown before the grid ran
            EXPECT_TRUE(timing::keptAtSpeed(picture_s + starts_s[i], kFrame_s, 8.0))
                << "player " << i << " showed " << picture_s << " s";
        }
    }
}

// Far behind, the grid goes to the top of the ladder: only key frames are decoded, and every
// player shows the same one.
TEST(DecodeLoadOnEngines, AtTheTopRungOnlyKeyFramesAreDecodedAndShown) {
    const QString path = overloadFootage();
    ASSERT_FALSE(path.isEmpty());
    Grid grid;
    grid.start(path);
    // Pictures far too late: straight to key frames only.
    grid.overloadUntil(2.0, [](const DecodeLoad::Reduction& r) { return r.key_frames_only; });
    ASSERT_TRUE(grid.load->at(grid.clock->now()).key_frames_only)
        << "level " << grid.load->latest().level;
    std::vector<std::int64_t> decoded_before;
    for (const auto& player : grid.players)
        decoded_before.push_back(player->decoded());
    // Six seconds, a frame at a time: three key frames due.
    for (int step = 0; step < 6 * kFps; ++step) {
        grid.advance(kFrame_s);
        ASSERT_TRUE(grid.onOneInstant())
            << "at " << grid.position_s() << " s: " << testing::PrintToString(grid.shown())
            << ", due " << grid.duePicture_s();
    }
    for (std::size_t i = 0; i < grid.players.size(); ++i) {
        // Those queued ahead are decoded already; at most a queue's worth more.
        EXPECT_LE(grid.players[i]->decoded() - decoded_before[i], 25) << "player " << i;
    }
}
