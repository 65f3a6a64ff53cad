/*
 * Builds a read-only, two-column table once, in the constructor, with one row for each entry of
 * kCommandTable and in its order.
 */
#include "KeyListDialog.h"

#include "CommandTable.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>
#include <iterator>

KeyListDialog::KeyListDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("KeyListDialog");
    setWindowTitle(tr("Keys"));
    // The row count is fixed here from the table's size, so the loop below only sets items and
    // line stays within the rows.
    Keys = new QTableWidget(static_cast<int>(std::size(kCommandTable)), 2, this);
    Keys->setHorizontalHeaderLabels({tr("Key"), tr("Does")});
    Keys->verticalHeader()->hide();
    Keys->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Keys->setSelectionBehavior(QAbstractItemView::SelectRows);
    int line = 0;
    for (const CommandRow& row : kCommandTable) {
        Keys->setItem(line, 0, new QTableWidgetItem(commands::KeysText(row)));
        Keys->setItem(line, 1, new QTableWidgetItem(commands::Description(row)));
        ++line;
    }
    Keys->resizeColumnsToContents();
    Keys->horizontalHeader()->setStretchLastSection(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Qt gives Close the reject role, so the box emits rejected() when it is pressed; without this
    // connection the button would do nothing.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Keys);
    layout->addWidget(buttons);
    resize(560, 620);
}
