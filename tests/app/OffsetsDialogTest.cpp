// The offsets box: every channel's offset shown, typed ones given back, and a reset of all.
#include "OffsetsDialog.h"

#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QSpinBox* Entry(OffsetsDialog& dialog, int cell) {
    return dialog.findChild<QSpinBox*>(QString("Offset%1").arg(cell));
}

TEST(OffsetsDialog, ShowsEachChannelsOffsetAndGivesBackWhatIsTyped) {
    OffsetsDialog dialog({"cam1", "cam2", "cam3"}, {0, -1200});
    ASSERT_NE(Entry(dialog, 3), nullptr);
    EXPECT_EQ(Entry(dialog, 1)->value(), 0);
    EXPECT_EQ(Entry(dialog, 2)->value(), -1200);
    EXPECT_EQ(Entry(dialog, 3)->value(), 0); // none given: 0

    Entry(dialog, 3)->selectAll();
    QTest::keyClicks(Entry(dialog, 3), "3040");
    Entry(dialog, 1)->selectAll();
    QTest::keyClicks(Entry(dialog, 1), "-480");
    EXPECT_EQ(dialog.Offsets_ms(), (std::vector<int>{-480, -1200, 3040}));
}

TEST(OffsetsDialog, ResetAllPutsEveryOffsetAtZero) {
    OffsetsDialog dialog({"cam1", "cam2"}, {480, -OffsetsDialog::kLimit_ms - 5});
    EXPECT_EQ(Entry(dialog, 2)->value(), -OffsetsDialog::kLimit_ms); // held to the limit
    auto* reset = dialog.findChild<QPushButton*>("ResetOffsets");
    ASSERT_NE(reset, nullptr);
    reset->click();
    EXPECT_EQ(dialog.Offsets_ms(), (std::vector<int>{0, 0}));
}

} // namespace
