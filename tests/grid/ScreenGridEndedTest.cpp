// A channel that has ended, on scripted players without offsets: whichever way the grid reaches a
// time past its end, its cell shows black with its name rather than a picture of an earlier
// time, and a way back before its end shows its pictures again.
#include "GridFixture.h"
#include "GridReview.h"

#include <functional>

namespace {

// Cell 0's channel ends at 3 s, cell 1's at 10 s.
constexpr double kShort_s = 3.0;
constexpr double kLong_s = 10.0;

class Ended : public GridFixture {
public:
    // For the ways below.
    void Play() { PlayAndSync(); }
    void Wait(double ms) { Advance(ms); }

protected:
    void SetUp() override {
        Load({kShort_s, kLong_s});
        grid_->SetPlayPos(2.0);
        ASSERT_FALSE(P(0).showsNoPicture());
    }
};

struct Way {
    const char* name;
    std::function<void(Ended&, ScreenGrid&)> reach; // takes the grid past cell 0's end
};

void PrintTo(const Way& way, std::ostream* out) {
    *out << way.name;
}

class EndedWays : public Ended, public testing::WithParamInterface<Way> {};

TEST_P(EndedWays, LeaveTheEndedChannelBlack) {
    GetParam().reach(*this, *grid_);
    EXPECT_GT(grid_->GetPlayPos(), kShort_s) << GetParam().name;
    EXPECT_TRUE(P(0).showsNoPicture()) << GetParam().name;
    EXPECT_FALSE(P(1).showsNoPicture()) << GetParam().name;
    // Back before its end, it shows its pictures again.
    grid_->SetPlayPos(1.0);
    EXPECT_FALSE(P(0).showsNoPicture()) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Grid, EndedWays,
    testing::Values(Way{"a seek while paused",
                        [](Ended&, ScreenGrid& grid) { grid.SetPlayPos(5.2); }},
                    Way{"a seek while playing",
                        [](Ended& test, ScreenGrid& grid) {
                            test.Play();
                            grid.SetPlayPos(5.2);
                            test.Wait(200);
                        }},
                    Way{"a step", [](Ended&, ScreenGrid& grid) { grid.StepTo(5.2); }},
                    Way{"steps over the end",
                        [](Ended&, ScreenGrid& grid) {
                            grid.SetPlayPos(2.9);
                            GridReview review(grid);
                            for (int i = 0; i < 10; ++i)
                                review.StepFrames(1, false);
                        }},
                    Way{"play on over the end",
                        [](Ended& test, ScreenGrid&) {
                            test.Play();
                            test.Wait(2000);
                        }},
                    Way{"play on over the end, then pause",
                        [](Ended& test, ScreenGrid& grid) {
                            test.Play();
                            test.Wait(2000);
                            grid.Pause();
                        }}),
    [](const testing::TestParamInfo<Way>& info) { return "Way" + std::to_string(info.index); });

} // namespace
