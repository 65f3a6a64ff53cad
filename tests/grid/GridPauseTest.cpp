// A pause on scripted players: the cells whose pictures on show span the paused instant keep
// them and are put on it with nothing decoded, the others are sought there, and a resume starts
// every cell at once on one clock.
#include "GridFixture.h"

#include <algorithm>
#include <optional>

namespace {

class Pause : public GridFixture {
protected:
    // Whether cell i was sought (a seek or a step) since the last ClearCalls.
    bool Sought(std::size_t i) {
        return std::any_of(P(i).calls.begin(), P(i).calls.end(), [](const std::string& call) {
            return call.rfind("seek", 0) == 0 || call.rfind("step", 0) == 0;
        });
    }
};

TEST_F(Pause, KeepsThePicturesThatSpanThePausedInstantAndSeeksTheOthers) {
    struct Case {
        const char* name;
        std::vector<double> lags_s; // of each cell's picture on show while playing
        std::vector<bool> sought;
    };
    const Case cases[] = {
        {"every picture spans it", {0.0, 0.0, 0.0}, {false, false, false}},
        {"within the frame", {0.0, 0.01, 0.0}, {false, false, false}},
        {"one picture a frame behind", {0.0, 0.0, 0.05}, {false, false, true}},
        {"two cells behind", {0.0, 0.2, 1.0}, {false, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        grid_->Clear();
        Load({10, 10, 10});
        for (std::size_t i = 0; i < c.lags_s.size(); ++i)
            media_[ChannelName(i)].picture_lag_s = c.lags_s[i];
        PlayAndSync();
        Advance(1010);
        ASSERT_EQ(grid_->GetState(), GridState::Playing);
        std::vector<std::optional<double>> before;
        for (std::size_t i = 0; i < 3; ++i)
            before.push_back(P(i).pictureOnShow());
        ClearCalls();
        grid_->Pause();
        EXPECT_EQ(grid_->GetState(), GridState::Paused);
        const double paused_at = grid_->GetPlayPos();
        for (std::size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE("cell " + std::to_string(i));
            EXPECT_EQ(Sought(i), c.sought[i]);
            if (!c.sought[i]) {
                EXPECT_EQ(P(i).pictureOnShow(), before[i]) << "the picture on show changed";
            }
            EXPECT_DOUBLE_EQ(P(i).currentPosition(), paused_at) << "not on the grid's instant";
            EXPECT_FALSE(P(i).showsNoPicture());
        }
    }
}

TEST_F(Pause, AResumeStartsAtOnceWhenNothingWasSought) {
    Load({10, 10, 10, 10});
    PlayAndSync();
    Advance(2000);
    // Were any cell sought now, its picture would come only a second later and hold the start.
    for (std::size_t i = 0; i < 4; ++i)
        media_[ChannelName(i)].show_delay_s = 1.0;
    grid_->Pause();
    Advance(500);
    const double paused_at = grid_->GetPlayPos();
    ClearCalls();
    PlayAndSync();
    EXPECT_EQ(grid_->GetState(), GridState::Playing);
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE("cell " + std::to_string(i));
        EXPECT_FALSE(Sought(i));
        EXPECT_EQ(std::count(P(i).calls.begin(), P(i).calls.end(), "play"), 1);
    }
    Advance(450);
    const std::vector<double> positions = Positions();
    for (double p : positions)
        EXPECT_DOUBLE_EQ(p, positions[0]) << "the cells do not run on one clock";
    EXPECT_GT(positions[0], paused_at + 0.4);
}

TEST_F(Pause, ACellSoughtAtThePauseRunsOnTheOthersClockAfterTheResume) {
    Load({10, 10, 10});
    media_[ChannelName(1)].picture_lag_s = 0.5;
    PlayAndSync();
    Advance(1500);
    ClearCalls();
    grid_->Pause();
    EXPECT_TRUE(Sought(1));
    EXPECT_FALSE(Sought(0));
    EXPECT_FALSE(Sought(2));
    Advance(500);
    PlayAndSync();
    Advance(ScreenGrid::kCheckIntervalMs * 4);
    EXPECT_EQ(grid_->GetState(), GridState::Playing);
    const std::vector<double> positions = Positions();
    for (double p : positions)
        EXPECT_DOUBLE_EQ(p, positions[0]) << "the cells do not run on one clock";
}

} // namespace
