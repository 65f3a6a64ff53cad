/*
 * Builds the box of export options and reads it back as a Choice. The widgets hold all the state:
 * Chosen reads them afresh at each call, for the caller and for Check, which runs after a change
 * of copy, cell or folder to switch the OK button. Browse only rewrites the folder field, and that
 * field's change signal leads back to Check.
 */
#include "ExportDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

ExportDialog::ExportDialog(const QString& range, const std::vector<QString>& channels,
                           const QString& folder, QWidget* parent)
    : QDialog(parent) {
    setObjectName("ExportDialog");
    setWindowTitle(tr("Export the range"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Export %1 of every chosen channel, each at its offset, with a "
                                    "manifest of hashes.")
                                     .arg(range),
                                 this));

    Native = new QCheckBox(tr("Native copy: the recorded packets, untouched"), this);
    Native->setObjectName("NativeCopy");
    Native->setChecked(true);
    Processed = new QCheckBox(
        tr("Processed copy: decoded and encoded again, exactly the range, named as processed"),
        this);
    Processed->setObjectName("ProcessedCopy");
    BurnIn = new QCheckBox(tr("Burn the channel's name and time into the processed copy"), this);
    BurnIn->setObjectName("BurnIn");
    // Matches Processed, which starts unticked; the toggled connection below reports only changes,
    // so the first state has to be set by hand.
    BurnIn->setEnabled(false);
    auto* burn_in_row = new QHBoxLayout;
    burn_in_row->addSpacing(20);
    burn_in_row->addWidget(BurnIn);
    layout->addWidget(Native);
    layout->addWidget(Processed);
    layout->addLayout(burn_in_row);

    layout->addWidget(new QLabel(tr("Channels (all, or tick the cells to export):"), this));
    Cells = new QListWidget(this);
    Cells->setObjectName("ExportCells");
    // Row i stands for channel i, and Chosen returns row numbers as cells, so the rows must stay
    // in this order. The label counts from 1: row 0 reads "1" before its name.
    for (std::size_t i = 0; i < channels.size(); ++i) {
        auto* item = new QListWidgetItem(QString("%1  %2").arg(i + 1).arg(channels[i]), Cells);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    layout->addWidget(Cells, 1);

    layout->addWidget(new QLabel(tr("Into the folder:"), this));
    auto* folder_row = new QHBoxLayout;
    Folder = new QLineEdit(folder, this);
    Folder->setObjectName("ExportFolder");
    auto* browse = new QPushButton(tr("Choose\u2026"), this);
    browse->setObjectName("ExportBrowse");
    folder_row->addWidget(Folder, 1);
    folder_row->addWidget(browse);
    layout->addLayout(folder_row);
    Zip = new QCheckBox(tr("Also as a .zip beside the folder"), this);
    Zip->setObjectName("ExportZip");
    layout->addWidget(Zip);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    Ok = buttons->button(QDialogButtonBox::Ok);
    Ok->setText(tr("Export"));
    layout->addWidget(buttons);

    // Connected only now that every widget exists: ticking boxes and rows above emits the same
    // signals, and Check reads all the widgets and sets Ok. The call at the end gives OK its first
    // state.
    connect(Processed, &QCheckBox::toggled, BurnIn, &QCheckBox::setEnabled);
    for (QCheckBox* box : {Native, Processed})
        connect(box, &QCheckBox::toggled, this, &ExportDialog::Check);
    connect(Cells, &QListWidget::itemChanged, this, &ExportDialog::Check);
    connect(Folder, &QLineEdit::textChanged, this, &ExportDialog::Check);
    connect(browse, &QPushButton::clicked, this, &ExportDialog::Browse);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    Check();
}

ExportDialog::Choice ExportDialog::Chosen() const {
    Choice choice;
    choice.native = Native->isChecked();
    choice.processed = Processed->isChecked();
    // Unticking Processed disables BurnIn but leaves its tick, so the tick alone does not count.
    choice.burn_in = choice.processed && BurnIn->isChecked();
    for (int i = 0; i < Cells->count(); ++i)
        if (Cells->item(i)->checkState() == Qt::Checked)
            choice.cells.push_back(static_cast<unsigned>(i));
    // A path of spaces alone becomes empty here, which keeps OK off in Check.
    choice.folder = Folder->text().trimmed();
    choice.zip = Zip->isChecked();
    return choice;
}

// BurnIn and Zip are not connected to this, since neither can make a choice incomplete.
void ExportDialog::Check() {
    const Choice choice = Chosen();
    Ok->setEnabled((choice.native || choice.processed) && !choice.cells.empty() &&
                   !choice.folder.isEmpty());
}

void ExportDialog::Browse() {
    // The export makes its folder, named after the range, inside the one chosen; the folder
    // proposed need not exist yet, so the chooser opens on the nearest one that does.
    const QString proposed = Folder->text().trimmed();
    // Begins at the parent of the proposed folder and climbs until a folder exists: for
    // "/data/exports/yard" with only "/data" present, it passes "/data/exports" and opens on
    // "/data". A path that is its own parent, such as "/", ends the climb.
    QString start = QFileInfo(proposed).path();
    while (!QFileInfo(start).isDir() && QFileInfo(start).path() != start)
        start = QFileInfo(start).path();
    const QString chosen = QFileDialog::getExistingDirectory(this, tr("Export into"), start);
    // Keeps the last part of the proposed path: "/data/yard" with "/media/disk" chosen becomes
    // "/media/disk/yard". A cancelled chooser returns an empty string, and the field stays as it
    // was.
    if (!chosen.isEmpty())
        Folder->setText(QDir(chosen).filePath(QFileInfo(proposed).fileName()));
}
