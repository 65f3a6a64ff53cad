// One cell enlarged over the whole panel and back, and the choice of the cell heard, on scripted
// players.
#include "CellFocus.h"

#include "GridFixture.h"

#include <algorithm>
#include <optional>

namespace {

// One call of placeOf and the place it must return. Without an enlarged cell the place follows
// from row and column: index 4 in three columns is row 1, column 1, so it starts at (100, 80).
struct PlaceCase {
    std::optional<unsigned> enlarged;
    unsigned index;
    // With a cell enlarged, the hidden ones are given the whole panel too; shown is what tells
    // them from the enlarged one.
    QRect geometry;
    bool shown;
};

// Cells of 100 x 80 in three columns of a 300 x 240 panel.
const PlaceCase kPlaces[] = {
    {std::nullopt, 0, QRect(0, 0, 100, 80), true},
    {std::nullopt, 4, QRect(100, 80, 100, 80), true},
    {std::nullopt, 6, QRect(0, 160, 100, 80), true},
    {4, 4, QRect(0, 0, 300, 240), true},
    {4, 0, QRect(0, 0, 300, 240), false},
    {4, 5, QRect(0, 0, 300, 240), false},
    {0, 0, QRect(0, 0, 300, 240), true},
};

TEST(CellFocus, PlacesTheEnlargedCellOverThePanelAndHidesTheOthers) {
    for (const PlaceCase& c : kPlaces) {
        // -1 stands for no enlarged cell in the trace.
        SCOPED_TRACE(testing::Message() << "enlarged " << (c.enlarged ? int(*c.enlarged) : -1)
                                        << ", cell " << c.index);
        CellFocus focus;
        focus.setEnlarged(c.enlarged);
        const CellFocus::Place place = focus.placeOf(c.index, 3, QSize(100, 80), QSize(300, 240));
        EXPECT_EQ(place.geometry, c.geometry);
        EXPECT_EQ(place.shown, c.shown);
    }
}

struct NeighbourCase {
    std::optional<unsigned> enlarged;
    unsigned count;
    // 1 for the next cell, -1 for the previous one.
    int step;
    // Empty when no cell is enlarged or when there are no cells.
    std::optional<unsigned> neighbour;
};

// The step wraps at both ends: from 3 of 4 by 1 to 0, and from 0 of 4 by -1 to 3. A single cell is
// its own neighbour.
const NeighbourCase kNeighbours[] = {
    {0, 4, 1, 1u},           {3, 4, 1, 0u}, {0, 4, -1, 3u},
    {2, 4, -1, 1u},          {0, 1, 1, 0u}, {std::nullopt, 4, 1, std::nullopt},
    {0, 0, 1, std::nullopt},
};

TEST(CellFocus, MovesToTheNextOrPreviousCellRoundTheEnds) {
    for (const NeighbourCase& c : kNeighbours) {
        CellFocus focus;
        focus.setEnlarged(c.enlarged);
        EXPECT_EQ(focus.neighbour(c.count, c.step), c.neighbour)
            << (c.enlarged ? int(*c.enlarged) : -1) << " of " << c.count << " by " << c.step;
    }
}

using Enlarged = GridFixture;

TEST_F(Enlarged, OneCellFillsThePanelTheOthersAreHiddenAndTheGridReturns) {
    Load({10, 10, 10, 10});
    ClearLog();
    // Indexes count from 0 while the log counts from 1, so index 2 is reported as "Cell 3".
    ASSERT_TRUE(grid_->SetEnlargedCell(2u));
    EXPECT_EQ(grid_->GetEnlargedCell(), 2u);
    const auto& cells = grid_->GetCells();
    EXPECT_EQ(cells[2].Panel->geometry(), panel_.rect());
    for (std::size_t i = 0; i < cells.size(); ++i)
        EXPECT_EQ(cells[i].Panel->isHidden(), i != 2) << "cell " << i;
    EXPECT_EQ(Log(), std::vector<std::string>{"Cell 3 enlarged"});

    ClearLog();
    ASSERT_TRUE(grid_->SetEnlargedCell(std::nullopt));
    EXPECT_EQ(Log(), std::vector<std::string>{"Grid restored"});
    // Four cells stand in two columns, so i % 2 is the column and i / 2 the row: cell 3 returns to
    // (336, 205).
    for (std::size_t i = 0; i < cells.size(); ++i) {
        EXPECT_FALSE(cells[i].Panel->isHidden()) << "cell " << i;
        EXPECT_EQ(cells[i].Panel->geometry(),
                  QRect(static_cast<int>(i % 2) * 336, static_cast<int>(i / 2) * 205, 336, 205));
    }
}

TEST_F(Enlarged, AResizeKeepsTheCellEnlargedOverTheWholePanel) {
    Load({10, 10, 10, 10});
    grid_->SetEnlargedCell(1u);
    panel_.resize(1000, 500);
    // The layout is checked after Render(), which must fit the enlarged cell to the new panel size
    // without bringing the others back.
    grid_->Render();
    const auto& cells = grid_->GetCells();
    EXPECT_EQ(cells[1].Panel->geometry(), QRect(0, 0, 1000, 500));
    for (std::size_t i = 0; i < cells.size(); ++i)
        EXPECT_EQ(cells[i].Panel->isHidden(), i != 1) << "cell " << i;
}

TEST_F(Enlarged, ACellOutOfRangeIsRefusedAndAClearReturnsToTheGrid) {
    Load({10, 10});
    // With two cells, index 2 is the first out of range. The refusal must also leave no cell
    // enlarged.
    EXPECT_FALSE(grid_->SetEnlargedCell(2u));
    EXPECT_FALSE(grid_->GetEnlargedCell());
    EXPECT_FALSE(grid_->SetAudibleCell(2u));
    grid_->SetEnlargedCell(1u);
    grid_->SetAudibleCell(1u);
    grid_->Clear();
    EXPECT_FALSE(grid_->GetEnlargedCell());
    EXPECT_FALSE(grid_->GetAudibleCell());
    // A new load must start from the plain grid: every cell is visible, and cell 0 is heard again
    // although cell 1 was chosen before the clear.
    Load({10, 10});
    for (const ScreenCell& cell : grid_->GetCells())
        EXPECT_FALSE(cell.Panel->isHidden());
    grid_->Play();
    EXPECT_FALSE(P(0).muted());
    EXPECT_TRUE(P(1).muted());
}

// While hidden the cells play on untouched; shown again, every cell is put where the grid stands
// and all move on together.
TEST_F(Enlarged, HiddenCellsPlayOnAndAreSoughtWithTheOthersWhenShownAgain) {
    Load({10, 10, 10});
    PlayAndSync();
    Advance(500);
    // Cleared just before the enlarging, so that any call found below comes from it or from the
    // two seconds after it.
    ClearCalls();
    grid_->SetEnlargedCell(0u);
    Advance(2000);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(P(i).calls.empty()) << "cell " << i;
    std::vector<double> positions = Positions();
    // Compared exactly: the hidden cells were not stopped or sought, so they stand where the
    // enlarged one does.
    EXPECT_EQ(positions[1], positions[0]);
    EXPECT_EQ(positions[2], positions[0]);

    ClearLog();
    grid_->SetEnlargedCell(std::nullopt);
    ASSERT_EQ(Log().at(0), "Grid restored");
    // rfind with position 0 finds the text only at the very start, so this checks the prefix and
    // leaves the position itself open.
    EXPECT_EQ(Log().at(1).rfind("set playpos ", 0), 0u) << Log().at(1);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(std::any_of(P(i).calls.begin(), P(i).calls.end(),
                                [](const std::string& call) { return call.starts_with("seek "); }))
            << "cell " << i;
    // Seeking interrupts the playing, so the grid gets two check intervals before it is expected
    // to be Playing with its cells level.
    Advance(2 * ScreenGrid::kCheckIntervalMs);
    EXPECT_EQ(grid_->GetState(), GridState::Playing);
    positions = Positions();
    EXPECT_EQ(positions[1], positions[0]);
    EXPECT_EQ(positions[2], positions[0]);
}

TEST_F(Enlarged, PausedCellsShownAgainAreNotSought) {
    Load({10, 10, 10});
    PlayAndSync();
    Advance(500);
    // Paused before the enlarging, so no cell moves while hidden and there is nothing to bring
    // level when the grid returns.
    grid_->Pause();
    grid_->SetEnlargedCell(1u);
    ClearCalls();
    grid_->SetEnlargedCell(std::nullopt);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(P(i).calls.empty()) << "cell " << i;
}

using Audible = GridFixture;

TEST_F(Audible, TheChosenCellIsHeardWhateverTheMainCellUntilTheSoundFollowsItAgain) {
    // The first channel is the short one, so advancing by 2500 ms below takes it past its end and
    // makes cell 1 the main one.
    Load({2, 10, 10});
    PlayAndSync();
    ClearLog();
    ASSERT_TRUE(grid_->SetAudibleCell(2u));
    EXPECT_EQ(Log(), std::vector<std::string>{"Audible cell: 3"});
    EXPECT_EQ(grid_->GetHeardCell(), 2u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(P(i).muted(), i != 2) << "cell " << i;

    // The main play cell ends and another takes over: the chosen cell is still the one heard.
    Advance(2500);
    ASSERT_EQ(grid_->GetMainIndex(), 1u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(P(i).muted(), i != 2) << "cell " << i;

    // Without a choice the sound goes to the main cell of this moment, which is 1 by now, not the
    // 0 it was at the start.
    ClearLog();
    ASSERT_TRUE(grid_->SetAudibleCell(std::nullopt));
    EXPECT_EQ(Log(), std::vector<std::string>{"Audible cell: follows the main play cell"});
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(P(i).muted(), i != 1) << "cell " << i;
}

} // namespace
