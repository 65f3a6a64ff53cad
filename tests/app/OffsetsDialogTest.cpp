// The offsets box: every channel's offset shown, typed ones given back (decimals too, with a point
// or a comma), the first box ready to be typed over, and a reset of all.
#include "OffsetsDialog.h"

#include <QDoubleSpinBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QDoubleSpinBox* Entry(OffsetsDialog& dialog, int cell) {
    return dialog.findChild<QDoubleSpinBox*>(QString("Offset%1").arg(cell));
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
    EXPECT_EQ(dialog.Offsets_ms(), (std::vector<double>{-480, -1200, 3040}));
}

struct TypedCase {
    const char* label;
    const char* typed;
    double offset_ms;
    QString shown;
};

class OffsetTyped : public testing::TestWithParam<TypedCase> {};

// What is typed is what is given back, and the box shows it as the viewer writes numbers.
TEST_P(OffsetTyped, IsReadAsTyped) {
    OffsetsDialog dialog({"cam1"}, {0});
    Entry(dialog, 1)->selectAll();
    QTest::keyClicks(Entry(dialog, 1), GetParam().typed);
    Entry(dialog, 1)->interpretText();
    EXPECT_EQ(dialog.Offsets_ms(), std::vector<double>{GetParam().offset_ms});
    EXPECT_EQ(Entry(dialog, 1)->text(), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Entries, OffsetTyped,
                         testing::Values(TypedCase{"DecimalPoint", "12.5", 12.5, "12.5 ms"},
                                         TypedCase{"DecimalComma", "12,5", 12.5, "12.5 ms"},
                                         TypedCase{"NegativeDecimal", "-0.04", -0.04, "-0.04 ms"},
                                         TypedCase{"Microseconds", "33.333", 33.333, "33.333 ms"},
                                         TypedCase{"Whole", "-1200", -1200, "-1200 ms"}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(OffsetsDialog, OpensWithTheFirstOffsetReadyToBeTypedOver) {
    OffsetsDialog dialog({"cam1", "cam2"}, {480, 0});
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    EXPECT_TRUE(Entry(dialog, 1)->hasFocus());
    QTest::keyClicks(Entry(dialog, 1), "12.5");
    Entry(dialog, 1)->interpretText();
    EXPECT_EQ(dialog.Offsets_ms(), (std::vector<double>{12.5, 0}));
}

TEST(OffsetsDialog, ResetAllPutsEveryOffsetAtZero) {
    OffsetsDialog dialog({"cam1", "cam2"}, {480, -OffsetsDialog::kLimit_ms - 5});
    EXPECT_EQ(Entry(dialog, 2)->value(), -OffsetsDialog::kLimit_ms); // held to the limit
    auto* reset = dialog.findChild<QPushButton*>("ResetOffsets");
    ASSERT_NE(reset, nullptr);
    reset->click();
    EXPECT_EQ(dialog.Offsets_ms(), (std::vector<double>{0, 0}));
}

} // namespace
