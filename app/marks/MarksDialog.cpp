/*
 * Shows the marks as a table of times and notes and turns what the user does there into changes of
 * the list or signals to the owner. A row number is also the index of its mark, so Fill rebuilds
 * the whole table in list order after a deletion. Renames and deletions are made in the list first
 * and announced with Changed afterwards, while going to a mark and exporting are only signalled,
 * for the receiver to do.
 */
#include "MarksDialog.h"

#include "MediaTimeText.h"
#include "SafeText.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

constexpr int kTimeColumn = 0;
constexpr int kNoteColumn = 1;

} // namespace

MarksDialog::MarksDialog(MarkList& marks, QWidget* parent) : QDialog(parent), Marks(marks) {
    setObjectName("MarksDialog");
    setWindowTitle(tr("Marks"));
    resize(460, 320);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        new QLabel(tr("Double-click a time to go there; a note can be typed over."), this));
    Table = new QTableWidget(0, 2, this);
    Table->setObjectName("MarksTable");
    Table->setHorizontalHeaderLabels({tr("Time"), tr("Note")});
    Table->horizontalHeader()->setSectionResizeMode(kTimeColumn, QHeaderView::ResizeToContents);
    Table->horizontalHeader()->setStretchLastSection(true);
    Table->verticalHeader()->hide();
    Table->setSelectionBehavior(QAbstractItemView::SelectRows);
    Table->setSelectionMode(QAbstractItemView::SingleSelection);
    Table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
    layout->addWidget(Table, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton* go = buttons->addButton(tr("Go to"), QDialogButtonBox::ActionRole);
    go->setObjectName("GoToMark");
    QPushButton* remove = buttons->addButton(tr("Delete"), QDialogButtonBox::ActionRole);
    remove->setObjectName("DeleteMark");
    QPushButton* export_csv =
        buttons->addButton(tr("Export CSV\u2026"), QDialogButtonBox::ActionRole);
    export_csv->setObjectName("ExportMarks");
    connect(go, &QPushButton::clicked, this, &MarksDialog::GoToSelected);
    connect(remove, &QPushButton::clicked, this, &MarksDialog::DeleteSelected);
    connect(export_csv, &QPushButton::clicked, this, &MarksDialog::ExportAsked);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // The signal also fires for cells set by code, which is why Fill raises Filling while it
    // works.
    connect(Table, &QTableWidget::cellChanged, this, &MarksDialog::NoteEdited);
    // A double click on a note opens its editor instead, so only the time column goes to a mark.
    connect(Table, &QTableWidget::cellDoubleClicked, this, [this](int, int column) {
        if (column == kTimeColumn)
            GoToSelected();
    });
    Fill(0);
}

void MarksDialog::Fill(int selected) {
    Filling = true;
    const std::vector<Mark>& items = Marks.Items();
    Table->setRowCount(static_cast<int>(items.size()));
    for (int row = 0; row < Table->rowCount(); ++row) {
        const Mark& mark = items[static_cast<std::size_t>(row)];
        auto* time = new QTableWidgetItem(MediaTimeText::Clock(mark.time_s));
        // Times are read-only, so that a double click on one goes to its mark without opening an
        // editor.
        time->setFlags(time->flags() & ~Qt::ItemIsEditable);
        Table->setItem(row, kTimeColumn, time);
        // A control or a direction mark in a note is shown as an escape: it could turn the row
        // round or hide part of it.
        Table->setItem(row, kNoteColumn, new QTableWidgetItem(SafeText::Shown(mark.note)));
    }
    // After a deletion the old row may be one too many: with 3 marks and row 2 deleted, 2 rows
    // remain and row 1 is chosen. An empty table is skipped, as clamp needs an upper bound not
    // below the lower.
    if (Table->rowCount() > 0)
        Table->selectRow(std::clamp(selected, 0, Table->rowCount() - 1));
    Filling = false;
}

void MarksDialog::GoToSelected() {
    // The current row is -1 when there is none, so it is tested before the cast to an unsigned
    // index.
    const int row = Table->currentRow();
    if (row >= 0 && static_cast<std::size_t>(row) < Marks.Size())
        emit GoTo(Marks.Items()[static_cast<std::size_t>(row)].time_s);
}

void MarksDialog::DeleteSelected() {
    const int row = Table->currentRow();
    if (row < 0 || !Marks.Remove(static_cast<std::size_t>(row)))
        return;
    Fill(row);
    emit Changed();
}

void MarksDialog::NoteEdited(int row, int column) {
    if (Filling || column != kNoteColumn || static_cast<std::size_t>(row) >= Marks.Size())
        return;
    // A note left as it was shown keeps its characters; one typed over is what was typed.
    const QString typed = Table->item(row, column)->text();
    // Compared in the escaped form, since that is what the cell held: a note with a control
    // character, opened and left unchanged, would otherwise be replaced by the text of its escape.
    if (typed == SafeText::Shown(Marks.Items()[static_cast<std::size_t>(row)].note))
        return;
    if (Marks.Rename(static_cast<std::size_t>(row), typed))
        emit Changed();
}
