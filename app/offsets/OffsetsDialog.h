// The box that lists every channel with its offset in milliseconds to type in, and resets them
// all. UI thread only (not thread-safe).
#pragma once

#include <QDialog>
#include <QString>
#include <vector>

class QSpinBox;

class OffsetsDialog : public QDialog {
    Q_OBJECT
public:
    // The largest offset either way: an hour.
    static constexpr int kLimit_ms = 3'600'000;

    // channels: the names in cell order; offsets_ms: theirs (missing ones are 0).
    OffsetsDialog(const std::vector<QString>& channels, const std::vector<int>& offsets_ms,
                  QWidget* parent = nullptr);

    // The offsets as the box shows them, in cell order.
    std::vector<int> Offsets_ms() const;

private:
    std::vector<QSpinBox*> Entries;
};
