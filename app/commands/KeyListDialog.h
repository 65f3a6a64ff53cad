// The viewer's keys inside the viewer, as a player's list of shortcuts: one row for each command of
// the command table, its keys and what it does, made from the table itself so that it lists what
// the keys do now. Not modal, so that it can stay open beside the grid. UI thread only (not
// thread-safe).
#pragma once

#include <QDialog>

class QTableWidget;

class KeyListDialog : public QDialog {
    Q_OBJECT
public:
    explicit KeyListDialog(QWidget* parent = nullptr);

    // The list: a row per command, its keys in the first column and what it does in the second.
    const QTableWidget& Table() const { return *Keys; }

private:
    QTableWidget* Keys = nullptr;
};
