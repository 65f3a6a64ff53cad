// The box that lists every channel with its offset in milliseconds to type in, to the
// microsecond, the first one ready to be typed over; and resets them all. UI thread only (not
// thread-safe).
#pragma once

#include <QDialog>
#include <QString>
#include <vector>

class OffsetEntry;

class OffsetsDialog : public QDialog {
    Q_OBJECT
public:
    // The largest offset either way: an hour.
    static constexpr int kLimit_ms = 3'600'000;

    // channels: the names in cell order; offsets_ms: theirs (missing ones are 0).
    OffsetsDialog(const std::vector<QString>& channels, const std::vector<double>& offsets_ms,
                  QWidget* parent = nullptr);

    // The offsets as the box shows them, in cell order.
    std::vector<double> Offsets_ms() const;

private:
    std::vector<OffsetEntry*> Entries;
};
