// Stepping as a reviewer does, at random from a fixed seed: held keys, quick presses and seeks,
// on the engines of a grid that share one clock and a small budget, one of them a file whose
// decoder gives its pictures out of order. After every held step and every run of presses each
// cell must show the picture at the step's instant within a bounded wait: a step that would wait
// for ever fails here, with where it happened.
#include "PictureStore.h"
#include "PlayerTestSupport.h"
#include "SteppedEngine.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <list>
#include <memory>
#include <random>
#include <sstream>
#include <vector>

namespace {

using playertest::waitFor;

constexpr int kMainFps = 25;
constexpr double kDuration_s = 12.0;
constexpr int kOperations = 600;
constexpr int kStepWaitMs = 3000;

struct Channel {
    const char* name;
    int fps;
    int keyframe_interval_frames;
    bool b_frames;
};

constexpr Channel kChannels[] = {
    {"stress_25fps", 25, 100, false},
    {"stress_15fps", 15, 60, false},
    {"stress_bframes", 25, 100, true},
};

QString channelPath(const Channel& channel) {
    fixture::WmvSpec spec =
        playertest::silentQcif(channel.fps, kDuration_s, channel.keyframe_interval_frames);
    spec.b_frames = channel.b_frames;
    return playertest::fixturePath(channel.name, spec);
}

// The frame of a channel of fps that shows the instant.
int frameAt(double position_s, int fps) {
    return static_cast<int>(std::floor(position_s * fps + 1e-6));
}

class SteppingStress : public testing::Test {
protected:
    void SetUp() override {
        for (const Channel& channel : kChannels) {
            const QString path = channelPath(channel);
            ASSERT_FALSE(path.isEmpty()) << channel.name;
            engines_.push_back(std::make_unique<SteppedEngine>(path, false, clock_));
        }
        for (auto& engine : engines_)
            ASSERT_TRUE(waitFor([&] { return engine->shown_serial.load() >= 0; }));
    }

    // Every cell shows the picture at the main frame's instant, within the bounded wait.
    testing::AssertionResult allShow(int main_frame, const std::vector<int>& serials) {
        const double position_s = main_frame / static_cast<double>(kMainFps);
        for (std::size_t i = 0; i < engines_.size(); ++i) {
            SteppedEngine& t = *engines_[i];
            const int expected = frameAt(position_s, kChannels[i].fps);
            const bool shown = waitFor(
                [&] {
                    return t.shown_serial.load() >= serials[i] && t.sink.frameIndex() == expected;
                },
                kStepWaitMs);
            if (!shown)
                return testing::AssertionFailure()
                       << kChannels[i].name << " shows frame " << t.sink.frameIndex() << ", not "
                       << expected << ", " << kStepWaitMs << " ms after the step to " << position_s
                       << " s; " << history_.str();
        }
        return testing::AssertionSuccess();
    }

    std::vector<int> stepAll(int main_frame) {
        const double position_s = main_frame / static_cast<double>(kMainFps);
        std::vector<int> serials;
        for (auto& engine : engines_)
            serials.push_back(engine->startStep(position_s));
        return serials;
    }

    std::vector<int> seekAll(int main_frame) {
        const double position_s = main_frame / static_cast<double>(kMainFps);
        std::vector<int> serials;
        for (auto& engine : engines_) {
            engine->timeline->moveTo(position_s, clock_->now());
            serials.push_back(engine->engine.seek(position_s));
            engine->engine.timelineChanged();
        }
        return serials;
    }

    // The cells of a large grid share the stores' budget: about 80 pictures each here.
    const std::list<PictureStore> other_cells_ = std::list<PictureStore>(61);
    std::shared_ptr<ManualClock> clock_ = std::make_shared<ManualClock>();
    std::vector<std::unique_ptr<SteppedEngine>> engines_;
    std::ostringstream history_; // the operations so far, for the failure's message
};

} // namespace

TEST_F(SteppingStress, EveryStepShowsItsPictureWhateverCameBefore) {
    std::mt19937 random(37);
    const int last_frame = static_cast<int>(kDuration_s * kMainFps) - 1;
    const auto uniform = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    int frame = 150;
    ASSERT_TRUE(allShow(frame, seekAll(frame)));
    int steps = 0;
    for (int operation = 0; operation < kOperations; ++operation) {
        const int kind = uniform(0, 9);
        if (kind == 0) {
            frame = uniform(0, last_frame);
            history_ << " seek " << frame;
            ASSERT_TRUE(allShow(frame, seekAll(frame))) << "operation " << operation;
            continue;
        }
        // A held key waits for every cell's picture before the next repeat; presses come
        // whether or not the last one's pictures are there.
        const bool held = kind < 7;
        const int direction = uniform(0, 2) == 0 ? 1 : -1;
        const int count = held ? uniform(1, 60) : uniform(2, 6);
        history_ << (held ? " hold " : " press ") << direction * count;
        std::vector<int> serials;
        for (int i = 0; i < count; ++i) {
            const int next = std::clamp(frame + direction, 0, last_frame);
            if (next == frame)
                break;
            frame = next;
            serials = stepAll(frame);
            ++steps;
            if (held) {
                ASSERT_TRUE(allShow(frame, serials)) << "operation " << operation << ", step " << i;
            }
        }
        if (!held && !serials.empty()) {
            ASSERT_TRUE(allShow(frame, serials)) << "operation " << operation;
        }
    }
    EXPECT_GT(steps, kOperations * 10) << "the walk hardly stepped";
    for (const auto& engine : engines_)
        EXPECT_LE(engine->engine.storedBytes(), PictureStore::kTotalBudgetBytes / 64);
}
