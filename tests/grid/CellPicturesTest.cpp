// The pictures of a grid's cells taken for a snapshot, on scripted players: one instant for every
// cell, a running grid paused for it and playing on once let go, channels that ended left out.
#include "CellPictures.h"

#include "GridFixture.h"

#include <algorithm>
#include <optional>

namespace {

class Pictures : public GridFixture {
protected:
    struct Outcome {
        double instant_s = -1.0;
        std::vector<CellPictures::Picture> pictures;
        CellPictures::Hold hold;
    };

    // Takes the pictures and runs the loop until they are in.
    std::optional<Outcome> Take(std::optional<unsigned> cell) {
        std::optional<Outcome> outcome;
        CellPictures::Take(*grid_, cell, [&](double instant_s, auto pictures, auto hold) {
            outcome = Outcome{instant_s, std::move(pictures), std::move(hold)};
        });
        loop_->processEvents();
        return outcome;
    }

    static std::vector<unsigned> CellsOf(const Outcome& outcome) {
        std::vector<unsigned> cells;
        for (const CellPictures::Picture& picture : outcome.pictures)
            cells.push_back(picture.cell);
        return cells;
    }
};

TEST_F(Pictures, APlayingGridIsPausedOnOneInstantForThemAndPlaysOn) {
    Load({10, 10, 10});
    PlayAndSync();
    Advance(1000);
    ASSERT_EQ(grid_->GetState(), GridState::Playing);
    // The cells stand a little apart, as players do while playing.
    P(1).jumpTo(P(0).currentPosition() + 0.03);
    P(2).jumpTo(P(0).currentPosition() - 0.02);
    const double main_s = P(0).currentPosition();
    ClearCalls();

    std::optional<Outcome> outcome = Take(std::nullopt);
    ASSERT_TRUE(outcome);
    EXPECT_DOUBLE_EQ(outcome->instant_s, main_s);
    // Held on the instant while the pictures are packed.
    Advance(500);
    EXPECT_EQ(grid_->GetState(), GridState::Paused);
    EXPECT_DOUBLE_EQ(grid_->GetPlayPos(), main_s);
    outcome->hold.release();
    EXPECT_EQ(CellsOf(*outcome), (std::vector<unsigned>{0, 1, 2}));
    for (const CellPictures::Picture& picture : outcome->pictures) {
        EXPECT_FALSE(picture.image.isNull()) << picture.cell;
        EXPECT_DOUBLE_EQ(picture.position_s, main_s) << picture.cell;
        // Each cell was put on the instant before its picture was taken, and then played on.
        const std::vector<std::string>& calls = P(picture.cell).calls;
        const auto taken = std::find(calls.begin(), calls.end(), "picture");
        ASSERT_NE(taken, calls.end()) << picture.cell;
        EXPECT_NE(std::find(calls.begin(), taken, "pause"), taken) << picture.cell;
        EXPECT_NE(std::find(taken, calls.end(), "play"), calls.end()) << picture.cell;
    }
    EXPECT_EQ(grid_->GetState(), GridState::Starting);
}

TEST_F(Pictures, APausedGridStaysPausedAndOneCellCanBeAskedFor) {
    Load({10, 10, 10});
    grid_->SetPlayPos(4.0);
    Advance(100);
    ClearCalls();

    const std::optional<Outcome> outcome = Take(1u);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(CellsOf(*outcome), std::vector<unsigned>{1});
    EXPECT_DOUBLE_EQ(outcome->pictures[0].position_s, 4.0);
    EXPECT_EQ(P(1).calls, std::vector<std::string>{"picture"});
    EXPECT_TRUE(P(0).calls.empty());
    EXPECT_EQ(grid_->GetState(), GridState::Paused);
}

TEST_F(Pictures, CellsWhoseChannelEndedBeforeTheInstantAreLeftOut) {
    Load({10, 3, 10});
    grid_->SetPlayPos(5.0);
    Advance(100);

    const std::optional<Outcome> outcome = Take(std::nullopt);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(CellsOf(*outcome), (std::vector<unsigned>{0, 2}));
    EXPECT_EQ(Count("no picture of cell 1 at 5.00: its channel has ended"), 1);
}

TEST_F(Pictures, AGridChangedMeanwhileIsNotStartedAgain) {
    Load({10, 10});
    PlayAndSync();
    Advance(500);
    std::optional<Outcome> outcome;
    CellPictures::Take(*grid_, std::nullopt, [&](double instant_s, auto pictures, auto hold) {
        outcome = Outcome{instant_s, std::move(pictures), std::move(hold)};
    });
    // A new set is opened before the pictures are in.
    grid_->Clear();
    Load({10, 10});
    loop_->processEvents();
    ASSERT_TRUE(outcome);
    outcome->hold.release();
    EXPECT_EQ(grid_->GetState(), GridState::Stopped);
}

TEST_F(Pictures, AHeldGridMovedMeanwhileIsNotStartedWhenLetGo) {
    Load({10, 10});
    PlayAndSync();
    Advance(500);
    std::optional<Outcome> outcome = Take(std::nullopt);
    ASSERT_TRUE(outcome);
    grid_->SetPlayPos(7.0);
    Advance(100);
    outcome->hold.release();
    EXPECT_EQ(grid_->GetState(), GridState::Paused);
}

} // namespace
