// The box that asks how to export a range: the native copy (the default) and or a processed copy
// with the channel's name and time burnt in, every channel or the chosen cells, the folder and
// whether a .zip of it is written too. UI thread only (not thread-safe).
#pragma once

#include <QDialog>
#include <QString>
#include <vector>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;

class ExportDialog : public QDialog {
    Q_OBJECT
public:
    struct Choice {
        bool native = true;
        bool processed = false;
        bool burn_in = false;
        std::vector<unsigned> cells; // in cell order
        QString folder;
        bool zip = false;
    };

    // range: the range as people read it; channels: the names in cell order; folder: the one
    // proposed.
    ExportDialog(const QString& range, const std::vector<QString>& channels, const QString& folder,
                 QWidget* parent = nullptr);

    Choice Chosen() const;

private:
    // OK only with a copy, a cell and a folder chosen.
    void Check();
    void Browse();

    QCheckBox* Native = nullptr;
    QCheckBox* Processed = nullptr;
    QCheckBox* BurnIn = nullptr;
    QListWidget* Cells = nullptr;
    QLineEdit* Folder = nullptr;
    QCheckBox* Zip = nullptr;
    QPushButton* Ok = nullptr;
};
