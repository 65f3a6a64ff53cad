// The box that lists the set's marks with their times and notes (controls and direction marks in
// them as escapes): go to one, rename one (its note is edited in place), delete one, or export
// them all as CSV. It changes the list it is given at once and says so. UI thread only (not
// thread-safe).
#pragma once

#include "MarkList.h"

#include <QDialog>

class QTableWidget;

class MarksDialog : public QDialog {
    Q_OBJECT
public:
    // marks: the set's, changed in place; must outlive the box.
    MarksDialog(MarkList& marks, QWidget* parent = nullptr);

signals:
    // The user asked to go to a mark's grid time.
    void GoTo(double time_s);
    // A mark was renamed or deleted.
    void Changed();
    // The user asked for the marks as CSV.
    void ExportAsked();

private:
    // Fills the table from the list, the row `selected` chosen.
    void Fill(int selected);
    void GoToSelected();
    void DeleteSelected();
    void NoteEdited(int row, int column);

    MarkList& Marks;
    QTableWidget* Table = nullptr;
    bool Filling = false; // the table's own changes while it is filled are no edits
};
