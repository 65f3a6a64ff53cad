// The grid's pool of cells, how channels are given to cells, the choice of columns and rows and
// the placing of the cells, on scripted players.
#include "GridFixture.h"

namespace {

using Layout = GridFixture;

// One panel size and set of channels, with the layout expected for it. The scale of a layout is
// the smaller of cell width over reference width and cell height over reference height, and the
// largest scale wins. Three channels of 352 x 288 in 673 x 410 get 2 x 2, since 205 / 288 is about
// 0.71, while 3 x 1 gives only 224 / 352, about 0.64.
struct LayoutCase {
    int width;
    int height;
    std::size_t channels;
    int reference_width;
    int reference_height;
    unsigned columns;
    unsigned rows;
    // Whole pixels, rounded down: 673 over 4 columns is 168, which leaves 1 pixel at the right
    // edge uncovered.
    int cell_width;
    int cell_height;
};

// Every layout the grid should choose, each with the cell size it gives.
const LayoutCase kLayouts[] = {
    {673, 410, 1, 352, 288, 1, 1, 673, 410},
    {673, 410, 2, 352, 288, 2, 1, 336, 410},
    {673, 410, 3, 352, 288, 2, 2, 336, 205},
    {673, 410, 4, 352, 288, 2, 2, 336, 205},
    {673, 410, 5, 352, 288, 3, 2, 224, 205},
    {673, 410, 12, 352, 288, 4, 3, 168, 136},
    {673, 410, 16, 352, 288, 4, 4, 168, 102},
    {1200, 410, 3, 352, 288, 3, 1, 400, 410},
    {673, 900, 5, 352, 288, 2, 3, 336, 300},
    // A tie in scale (5 for one column of two and for two columns of one): fewer columns win.
    {1000, 1000, 2, 100, 100, 1, 2, 1000, 500},
    {1920, 1000, 32, 320, 240, 7, 5, 274, 200},
    // A set that measured no size: a zero side counts as 1 pixel.
    {673, 410, 4, 0, 0, 2, 2, 336, 205},
    {673, 410, 4, 0, 288, 4, 1, 168, 410},
};

TEST_F(Layout, ChoosesTheLayoutThatShowsTheReferenceSizeLargest) {
    for (const LayoutCase& c : kLayouts) {
        SCOPED_TRACE(testing::Message()
                     << c.width << "x" << c.height << ", " << c.channels << " channels of "
                     << c.reference_width << "x" << c.reference_height);
        // Neighbouring cases can share a grid, as 3 and 4 channels both give 2 x 2, and a grid is
        // logged only when it changes. Without the Clear, the second of them would log nothing and
        // the count of 1 below would fail.
        grid_->Clear();
        panel_.resize(c.width, c.height);
        ClearLog();
        Load(std::vector<double>(c.channels, 10.0), c.reference_width, c.reference_height);

        EXPECT_EQ(grid_->GetColumns(), c.columns);
        EXPECT_EQ(grid_->GetRows(), c.rows);
        EXPECT_EQ(grid_->GetCellWidth(), c.cell_width);
        EXPECT_EQ(grid_->GetCellHeight(), c.cell_height);
        EXPECT_EQ(
            Count("Chosen grid: " + std::to_string(c.columns) + " x " + std::to_string(c.rows)), 1);
        // Row by row from the top left, without gaps.
        ASSERT_EQ(grid_->GetCells().size(), c.channels);
        for (std::size_t k = 0; k < c.channels; ++k) {
            const QWidget& cell = *grid_->GetCells()[k].Panel;
            // With 3 columns, cell 4 falls in column 1 of row 1, so at 224 x 205 its top left
            // corner is (224, 205).
            const int column = static_cast<int>(k % c.columns);
            const int row = static_cast<int>(k / c.columns);
            EXPECT_EQ(cell.geometry(), QRect(column * c.cell_width, row * c.cell_height,
                                             c.cell_width, c.cell_height))
                << "cell " << k;
            // isVisibleTo asks whether the cell would show if the panel did, so the check holds
            // whether or not the panel itself is on screen.
            EXPECT_TRUE(cell.isVisibleTo(&panel_)) << "cell " << k;
            EXPECT_EQ(P(k).url(), ChannelName(k));
        }
    }
}

TEST_F(Layout, CellsComeFromAPoolOfThirtyTwoHiddenPanels) {
    EXPECT_EQ(made_.size(), 32u);
    EXPECT_EQ(grid_->GetSpares().size(), 32u);
    EXPECT_TRUE(grid_->GetCells().empty());
    // Direct children only, so that widgets inside a cell's panel are not counted as cells.
    EXPECT_EQ(panel_.findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(), 32);
    for (const ScreenCell& cell : grid_->GetSpares()) {
        EXPECT_FALSE(cell.Panel->isVisibleTo(&panel_));
        EXPECT_EQ(cell.WaitTimer, nullptr);
    }
    // Only the check timer runs, every 50 ms, from construction on.
    EXPECT_EQ(loop_->activeTimers(), 1);
    // 0 columns and a display type of -1 are the values before any set has been laid out.
    EXPECT_EQ(grid_->GetColumns(), 0u);
    EXPECT_EQ(grid_->GetDisplayType(), -1);

    Load({10.0, 10.0, 10.0});
    // Cells move between the two lists and are neither made nor dropped: 3 in use and 29 spare
    // here.
    EXPECT_EQ(grid_->GetCells().size() + grid_->GetSpares().size(), 32u);
    for (const ScreenCell& cell : grid_->GetSpares())
        EXPECT_FALSE(cell.Panel->isVisibleTo(&panel_));
    EXPECT_EQ(grid_->GetDuration(), 10.0);
    // The number of spares is logged as it stood before cells were given out, hence 32 and not 29.
    EXPECT_EQ(Count("Render. Spares: 32 Channels: 3"), 1);
}

TEST_F(Layout, FiveChannelsLeaveTheSixthSlotToThePanelBackground) {
    Load({10, 10, 10, 10, 10});
    EXPECT_EQ(grid_->GetColumns(), 3u);
    EXPECT_EQ(grid_->GetRows(), 2u);
    // Nothing of ours covers the sixth slot.
    const QPoint sixth(2 * 224 + 10, 205 + 10);
    for (const ScreenCell& cell : grid_->GetCells())
        EXPECT_FALSE(cell.Panel->geometry().contains(sixth));
    // childAt passes over hidden widgets, so the spare panels do not count wherever they lie. The
    // point is (458, 215), 10 pixels inside the slot that starts at (448, 205).
    EXPECT_EQ(panel_.childAt(sixth), nullptr);
}

TEST_F(Layout, ResizesLogTheChosenGridOnlyWhenItChanges) {
    Load({10, 10, 10, 10});
    // Drops the lines logged by the first layout, so that what follows shows only what the resizes
    // add.
    ClearLog();
    panel_.resize(680, 420); // still 2 x 2
    grid_->Render();
    // The "Render. Spares" line is missing too: a render that finds its cells already given out
    // only places them again.
    EXPECT_EQ(Log(), std::vector<std::string>{});
    EXPECT_EQ(grid_->GetCellWidth(), 340);
    EXPECT_EQ(grid_->GetCellHeight(), 210);

    panel_.resize(1600, 300);
    grid_->Render();
    EXPECT_EQ(Log(), std::vector<std::string>{"Chosen grid: 4 x 1"});
    // Same size, same grid: the log still holds the single line from the render before.
    grid_->Render();
    EXPECT_EQ(Log(), std::vector<std::string>{"Chosen grid: 4 x 1"});
}

TEST_F(Layout, RenderWithoutChannelsChangesNothing) {
    grid_->Render();
    Load({});
    EXPECT_EQ(Log(), std::vector<std::string>{});
    EXPECT_TRUE(grid_->GetCells().empty());
    EXPECT_EQ(grid_->GetColumns(), 0u);
    // made_ holds the players of the whole pool, so this covers the spare cells as well.
    for (FakePlayer* player : made_)
        EXPECT_TRUE(player->calls.empty());
}

TEST_F(Layout, AResizeDuringPlaybackReopensNoFileAndLeavesPlaybackAlone) {
    Load({10, 10, 10});
    PlayAndSync();
    ASSERT_EQ(grid_->GetState(), GridState::Playing);
    // Loading and starting made calls of their own; clearing them here leaves only those the
    // resize would cause.
    ClearCalls();
    ClearLog();
    panel_.resize(1200, 410);
    grid_->Render();
    EXPECT_EQ(Log(), std::vector<std::string>{"Chosen grid: 3 x 1"});
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(P(i).calls, std::vector<std::string>{}) << "cell " << i;
    EXPECT_EQ(grid_->GetState(), GridState::Playing);
    // The third cell moves from the second row of a 2 x 2 grid to x = 2 * 400 in a single row.
    EXPECT_EQ(grid_->GetCells()[2].Panel->geometry(), QRect(800, 0, 400, 410));
}

TEST_F(Layout, ThirtyThreeChannelsGiveOutThirtyTwoCellsAndReportTheMaximum) {
    FillSet(std::vector<double>(33, 10.0));
    // The first render gives out cells until the spares run out, then returns before choosing a
    // layout.
    EXPECT_EQ(grid_->Render(), RenderResult::ReachedMaximum);
    EXPECT_EQ(grid_->GetCells().size(), 32u);
    EXPECT_TRUE(grid_->GetSpares().empty());
    for (std::size_t i = 0; i < 32; ++i)
        EXPECT_EQ(P(i).url(), ChannelName(i));
    // That call made no layout.
    EXPECT_EQ(grid_->GetColumns(), 0u);
    EXPECT_EQ(Count("Render. Spares: 32 Channels: 33"), 1);

    // A later render lays out the 32 cells, counting rows from all 33 channels.
    EXPECT_EQ(grid_->Render(), RenderResult::Done);
    EXPECT_EQ(grid_->GetColumns(), 7u);
    EXPECT_EQ(grid_->GetRows(), 5u);
    EXPECT_EQ(grid_->GetCellWidth(), 96);
    EXPECT_EQ(grid_->GetCellHeight(), 82);
    // Still 1, because the second render gave out no cells.
    EXPECT_EQ(Count("Render. Spares: 32 Channels: 33"), 1);
}

// At a height of 1 pixel, two or more rows leave cells 0 pixels high. A single row of eleven, 61 x
// 1 each, is not taken either, so columns and rows keep their 0.
TEST_F(Layout, APanelTooSmallForAnyLayoutChangesNothing) {
    panel_.resize(673, 1);
    Load(std::vector<double>(11, 10.0));
    EXPECT_EQ(Log(), std::vector<std::string>{"Render. Spares: 32 Channels: 11"});
    EXPECT_EQ(grid_->GetColumns(), 0u);
    EXPECT_EQ(grid_->GetRows(), 0u);
}

TEST_F(Layout, ClearReturnsEveryCellAndTheNextSetIsLaidOutAfresh) {
    Load({10, 10, 10, 10, 10});
    PlayAndSync();
    grid_->Clear();
    EXPECT_TRUE(grid_->GetCells().empty());
    EXPECT_EQ(grid_->GetSpares().size(), 32u);
    EXPECT_EQ(grid_->GetState(), GridState::Stopped);
    EXPECT_EQ(grid_->GetColumns(), 0u);
    EXPECT_EQ(grid_->GetDuration(), 0.0);
    // Clear empties the caller's set as well, so a test has to fill it again before the next
    // render.
    EXPECT_TRUE(set_.Channels.empty());
    for (const ScreenCell& cell : grid_->GetSpares()) {
        EXPECT_FALSE(cell.Panel->isVisibleTo(&panel_));
        EXPECT_EQ(cell.Player->playState(), PlayState::Undefined);
    }

    ClearLog();
    Load({10, 10, 10, 10});
    // The grid is logged again because Clear put the columns back to 0.
    EXPECT_EQ(Log(),
              (std::vector<std::string>{"Render. Spares: 32 Channels: 4", "Chosen grid: 2 x 2"}));
    // The first set used five cells and this one four, so a panel left showing from the first
    // would be counted here.
    int shown = 0;
    for (const ScreenCell& cell : grid_->GetSpares())
        shown += cell.Panel->isVisibleTo(&panel_) ? 1 : 0;
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(grid_->GetSpares().size(), 28u);
}

TEST_F(Layout, DestructionReleasesEveryPlayerAndPanel) {
    Load({10, 10, 10});
    PlayAndSync();
    // The flags are shared and copied out beforehand, since the players themselves are gone after
    // the reset and must not be read.
    std::vector<std::shared_ptr<bool>> destroyed;
    for (FakePlayer* player : made_)
        destroyed.push_back(player->destroyed);
    grid_.reset();
    for (const auto& flag : destroyed)
        EXPECT_TRUE(*flag);
    // This search goes through all levels, so nothing nested in a cell may remain either.
    EXPECT_TRUE(panel_.findChildren<QWidget*>().isEmpty());
    EXPECT_TRUE(set_.Channels.empty());
}

// Each cell's view is told its channel's name and offset, whether names are shown and whether it
// is the cell heard.
TEST_F(Layout, EachCellsViewIsGivenItsLabelAndWhetherItIsHeard) {
    Load({10, 10, 10});
    grid_->SetOffsets({0.0, 1.5, -0.25});
    grid_->SetLabelsShown(true);
    grid_->SetAudibleCell(2);
    const double offsets[] = {0.0, 1.5, -0.25};
    for (std::size_t k = 0; k < 3; ++k) {
        const FakeCellView& view = P(k).cellView();
        EXPECT_EQ(view.label(), QString("ch%1").arg(k)) << "cell " << k;
        // The label gets the offset as it was set: -0.25 stays negative and is not shifted to make
        // the earliest channel 0.
        EXPECT_EQ(view.labelOffset(), offsets[k]) << "cell " << k;
        EXPECT_TRUE(view.labelsShown()) << "cell " << k;
        EXPECT_EQ(view.audible(), k == 2) << "cell " << k;
    }
    grid_->SetLabelsShown(false);
    // With no cell chosen, sound falls back to the main play cell, which is cell 0 here.
    grid_->SetAudibleCell(std::nullopt);
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_FALSE(P(k).cellView().labelsShown()) << "cell " << k;
        EXPECT_EQ(P(k).cellView().audible(), k == 0) << "the main play cell is heard, cell " << k;
    }
}

// Each cell in use is paired with the set's channel of its index, and no other cell is.
TEST_F(Layout, EachCellInUseIsPairedWithItsChannel) {
    EXPECT_EQ(grid_->GetChannel(0), nullptr) << "no set shown";
    Load({10, 7, 12});
    for (unsigned k = 0; k < 3; ++k) {
        ASSERT_NE(grid_->GetChannel(k), nullptr) << "cell " << k;
        // Addresses are compared, so the grid must hand out the set's own channel and not a copy.
        // Such a pointer is good only while the set's list is left unchanged.
        EXPECT_EQ(grid_->GetChannel(k), &set_.Channels[k]) << "cell " << k;
    }
    // An index past the cells in use gives null, although the pool still has 29 spare cells.
    EXPECT_EQ(grid_->GetChannel(3), nullptr);
    grid_->Clear();
    EXPECT_EQ(grid_->GetChannel(0), nullptr);
}

} // namespace
