// The choice of columns and rows for a set's channels in a panel, and the cell size it gives.
#include "GridLayout.h"

#include <gtest/gtest.h>

namespace {

struct ChoiceCase {
    QSize panel;
    unsigned channels;
    QSize reference;
    unsigned columns;
    unsigned rows;
    QSize cell;
};

const ChoiceCase kChoices[] = {
    {{673, 410}, 1, {352, 288}, 1, 1, {673, 410}},
    {{673, 410}, 3, {352, 288}, 2, 2, {336, 205}},
    {{673, 410}, 16, {352, 288}, 4, 4, {168, 102}},
    {{1200, 410}, 3, {352, 288}, 3, 1, {400, 410}},
    {{673, 900}, 5, {352, 288}, 2, 3, {336, 300}},
    // A tie in scale: fewer columns win.
    {{1000, 1000}, 2, {100, 100}, 1, 2, {1000, 500}},
    {{1920, 1000}, 32, {320, 240}, 7, 5, {274, 200}},
    // A wide picture in a tall panel: one column of rows.
    {{400, 1200}, 3, {1280, 720}, 1, 3, {400, 400}},
    // However wide the panel, at most ten columns.
    {{5000, 100}, 40, {352, 288}, 10, 4, {500, 25}},
    // A set that measured no size: a zero side counts as 1 pixel.
    {{673, 410}, 4, {0, 0}, 2, 2, {336, 205}},
    {{673, 410}, 4, {0, 288}, 4, 1, {168, 410}},
    {{673, 410}, 4, {352, 0}, 1, 4, {673, 102}},
    // Too small for a cell of a pixel per channel, or nothing to lay out: no layout.
    {{5, 5}, 32, {352, 288}, 0, 0, {0, 0}},
    {{0, 410}, 1, {352, 288}, 0, 0, {0, 0}},
    {{673, 410}, 0, {352, 288}, 0, 0, {0, 0}},
};

TEST(GridLayout, ChoosesTheColumnsAndRowsThatShowTheReferenceSizeLargest) {
    for (const ChoiceCase& c : kChoices) {
        SCOPED_TRACE(testing::Message()
                     << c.panel.width() << "x" << c.panel.height() << ", " << c.channels
                     << " channels of " << c.reference.width() << "x" << c.reference.height());
        const GridLayout layout = GridLayout::Choose(c.panel, c.channels, c.reference);
        EXPECT_EQ(layout.columns(), c.columns);
        EXPECT_EQ(layout.rows(), c.rows);
        EXPECT_EQ(layout.cell(), c.cell);
        EXPECT_EQ(layout.empty(), c.columns == 0);
        if (!layout.empty()) {
            EXPECT_GE(layout.columns() * layout.rows(), c.channels) << "a cell for every channel";
        }
    }
}

TEST(GridLayout, NoLayoutIsZeroByZero) {
    const GridLayout none;
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none.columns(), 0u);
    EXPECT_EQ(none.rows(), 0u);
    EXPECT_EQ(none.cell(), QSize(0, 0));
}

} // namespace
