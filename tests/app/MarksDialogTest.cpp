// The marks box: every mark with its time and note, a note typed over renames it, Delete removes
// the chosen one, and going to one asks for its time; the list given is the one changed.
#include "MarksDialog.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace {

TEST(MarksDialog, ListsRenamesDeletesAndGoesToMarks) {
    MarkList marks;
    marks.Add(75.04, "door opens");
    marks.Add(3.5, "");
    marks.Add(3723.0, "van, \"white\"");
    MarksDialog dialog(marks);
    QSignalSpy changed(&dialog, &MarksDialog::Changed);
    QSignalSpy go_to(&dialog, &MarksDialog::GoTo);
    auto* table = dialog.findChild<QTableWidget*>("MarksTable");
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rowCount(), 3);
    const QStringList expected[] = {
        {"0:00:03.500", ""}, {"0:01:15.040", "door opens"}, {"1:02:03.000", "van, \"white\""}};
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(table->item(row, 0)->text(), expected[row][0]);
        EXPECT_EQ(table->item(row, 1)->text(), expected[row][1]);
    }

    table->item(0, 1)->setText("first car");
    EXPECT_EQ(marks.Items()[0].note, "first car");
    EXPECT_EQ(changed.count(), 1);

    table->selectRow(1);
    table->setCurrentCell(1, 0);
    dialog.findChild<QPushButton*>("GoToMark")->click();
    ASSERT_EQ(go_to.count(), 1);
    EXPECT_DOUBLE_EQ(go_to.takeFirst().at(0).toDouble(), 75.04);

    dialog.findChild<QPushButton*>("DeleteMark")->click();
    ASSERT_EQ(marks.Size(), 2u);
    EXPECT_EQ(marks.Items()[1].note, "van, \"white\"");
    EXPECT_EQ(table->rowCount(), 2);
    EXPECT_EQ(changed.count(), 2);
}

// A note holding a direction mark or a control is listed with them as escapes; left as listed it
// keeps its characters, typed over it is what was typed.
TEST(MarksDialog, ListsControlsAndDirectionMarksAsEscapes) {
    MarkList marks;
    marks.Add(1.0, "invoice\u202egpj.exe");
    marks.Add(2.0, "\x1b[2Jdoor");
    MarksDialog dialog(marks);
    QSignalSpy changed(&dialog, &MarksDialog::Changed);
    auto* table = dialog.findChild<QTableWidget*>("MarksTable");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->item(0, 1)->text(), "invoice\\u202egpj.exe");
    EXPECT_EQ(table->item(1, 1)->text(), "\\x1b[2Jdoor");

    table->item(0, 1)->setText(table->item(0, 1)->text());
    EXPECT_EQ(marks.Items()[0].note, "invoice\u202egpj.exe");
    EXPECT_EQ(changed.count(), 0);
    table->item(1, 1)->setText("door");
    EXPECT_EQ(marks.Items()[1].note, "door");
    EXPECT_EQ(changed.count(), 1);
}

} // namespace
