// The end of a grid whose channels are offset and of different lengths, on scripted players: from
// a seek, a step, a pause or a speed near the end, the grid plays on with the main play cell on a
// channel that has a picture, every cell black exactly while its channel has none, and ends, the
// strip no longer playing, with every cell black with its name.
#include "GridFixture.h"
#include "GridReview.h"

#include <cstdlib>
#include <functional>

namespace {

// Offsets as align by sound proposes them; the earliest (-0.685 s) is the grid's origin. The
// channels start at grid times 0, 0.685, 1.485 and 2.285 s and end at 10, 9.985, 12.085 and
// 6.285 s: the set is 12.085 s long.
constexpr double kDurations_s[] = {10.0, 9.3, 10.6, 4.0};
constexpr double kOffsets_s[] = {-0.685, 0.0, 0.8, 1.6};
constexpr double kOrigin_s = -0.685;
constexpr double kSetEnd_s = 12.085;
constexpr std::size_t kChannels = 4;

class OffsetEnd : public GridFixture {
public:
    // For the cases below.
    void Play() { grid_->Play(); }
    void Wait(double ms) { Advance(ms); }

    static double Start(std::size_t i) { return kOffsets_s[i] - kOrigin_s; }
    static double End(std::size_t i) { return Start(i) + kDurations_s[i]; }

protected:
    void SetUp() override {
        Load({std::begin(kDurations_s), std::end(kDurations_s)});
        grid_->SetOffsets({std::begin(kOffsets_s), std::end(kOffsets_s)});
        ASSERT_NEAR(grid_->GetDuration(), kSetEnd_s, 1e-9);
    }

    // At grid time g, paused or playing: every cell is black exactly while its channel has no
    // picture there (at its very end it still shows its last one), and one that has shows its
    // channel's time of g.
    void ExpectCellsAt(double g) {
        for (std::size_t i = 0; i < kChannels; ++i) {
            SCOPED_TRACE(testing::Message() << "cell " << i << " at grid time " << g);
            if (g < Start(i) || g > End(i)) {
                EXPECT_TRUE(P(i).showsNoPicture());
                continue;
            }
            EXPECT_FALSE(P(i).showsNoPicture());
            EXPECT_NEAR(P(i).currentPosition(), g - Start(i), 1e-6);
        }
    }
};

struct EndCase {
    const char* name;
    // Puts the grid near its end and plays it; returns the grid time it plays from.
    std::function<double(OffsetEnd&, ScreenGrid&)> play;
    double rate = 1.0; // the grid's speed while it plays
};

void PrintTo(const EndCase& end_case, std::ostream* out) {
    *out << end_case.name;
}

// A seek while paused to grid time g, then play.
EndCase SeekAndPlay(const char* name, double g) {
    return {name, [g](OffsetEnd& test, ScreenGrid& grid) {
                grid.SetPlayPos(g);
                test.Play();
                return g;
            }};
}

// A seek while paused to grid time g, `frames` steps from there (negative: back), then play.
EndCase StepAndPlay(const char* name, double g, int frames) {
    return {name, [g, frames](OffsetEnd& test, ScreenGrid& grid) {
                grid.SetPlayPos(g);
                GridReview review(grid);
                double at = g;
                for (int i = 0; i < std::abs(frames); ++i)
                    at = review.StepFrames(frames < 0 ? -1 : 1, false)->position_s;
                test.Play();
                return at;
            }};
}

class OffsetEnds : public OffsetEnd, public testing::WithParamInterface<EndCase> {};

TEST_P(OffsetEnds, PlayOnToTheEndAndStop) {
    const EndCase& c = GetParam();
    const double from = c.play(*this, *grid_);
    const double started_ms = loop_->elapsedMs();
    // Once the grid has checked on its players, through the channels' ends, never exactly on one.
    for (double g = from + 0.063 * c.rate; g < kSetEnd_s - 0.01; g += 0.1) {
        Advance(started_ms + (g - from) / c.rate * 1000.0 - loop_->elapsedMs());
        SCOPED_TRACE(testing::Message() << c.name << " at " << g);
        ASSERT_NE(grid_->GetState(), GridState::Stopped) << "ended before the last channel";
        EXPECT_EQ(grid_->GetDisplayType(), 0);
        EXPECT_NEAR(grid_->GetPlayPos(), g, 1e-6) << "the strip follows the grid";
        const unsigned main = grid_->GetMainIndex();
        EXPECT_TRUE(g >= Start(main) && g <= End(main))
            << "the main play cell " << main << " has no picture";
        ExpectCellsAt(g);
    }
    // Ended with its last channel, not at the grid's next check on its players.
    Advance(started_ms + (kSetEnd_s - from) / c.rate * 1000.0 + 2 - loop_->elapsedMs());
    EXPECT_EQ(grid_->GetState(), GridState::Stopped) << c.name;
    EXPECT_EQ(grid_->GetDisplayType(), 1) << c.name;
    EXPECT_EQ(Count("All cells stopped"), 1) << c.name;
    // The main play cell's end told first, as at any hand-over.
    const std::vector<std::string> log = Log();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(
        std::vector<std::string>(log.end() - 2, log.end()),
        (std::vector<std::string>{"Main play screen has reached the end", "All cells stopped"}))
        << c.name;
    for (std::size_t i = 0; i < kChannels; ++i) {
        EXPECT_TRUE(P(i).showsNoPicture()) << c.name << ": cell " << i;
        EXPECT_EQ(P(i).cellView().label().toStdString(), ChannelName(i).substr(0, 3))
            << c.name << ": cell " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Grid, OffsetEnds,
    testing::Values(SeekAndPlay("a seek while paused, then play", 9.0),
                    EndCase{"a seek while playing",
                            [](OffsetEnd& test, ScreenGrid& grid) {
                                grid.SetPlayPos(3.0);
                                test.Play();
                                test.Wait(500);
                                grid.SetPlayPos(9.5);
                                return 9.5;
                            }},
                    SeekAndPlay("a seek to a channel's very end", OffsetEnd::End(1)),
                    SeekAndPlay("a seek past all but one channel's end", 10.5),
                    StepAndPlay("a step over a channel's end", 9.9, 5),
                    StepAndPlay("steps back from past the end of others", 10.2, -8),
                    EndCase{"a pause near the end, then play",
                            [](OffsetEnd& test, ScreenGrid& grid) {
                                grid.SetPlayPos(9.2);
                                test.Play();
                                test.Wait(600);
                                grid.Pause();
                                test.Wait(1000);
                                test.Play();
                                return 9.8;
                            }},
                    EndCase{"four times as fast",
                            [](OffsetEnd& test, ScreenGrid& grid) {
                                grid.SetPlayPos(8.0);
                                grid.SetSpeed(4.0);
                                test.Play();
                                return 8.0;
                            },
                            4.0}),
    [](const testing::TestParamInfo<EndCase>& info) {
        return "Case" + std::to_string(info.index);
    });

// Sought to the set's very end, or past it, the grid stands there, the channel that ends last on
// its last picture; played from there nothing moves, and the grid ends at once as at its natural
// end.
TEST_F(OffsetEnd, PlayedFromTheSetsEndItEndsAtOnce) {
    grid_->SetPlayPos(kSetEnd_s + 5.0);
    EXPECT_NEAR(grid_->GetPlayPos(), kSetEnd_s, 1e-9);
    EXPECT_EQ(grid_->GetMainIndex(), 2u);
    ExpectCellsAt(grid_->GetDuration());
    grid_->Play();
    Advance(ScreenGrid::kCheckIntervalMs);
    EXPECT_EQ(grid_->GetState(), GridState::Stopped);
    EXPECT_EQ(Count("All cells stopped"), 1);
    for (std::size_t i = 0; i < kChannels; ++i)
        EXPECT_TRUE(P(i).showsNoPicture()) << "cell " << i;
}

} // namespace
