/*
 * Builds a form with one OffsetEntry per channel and returns the edited values through Offsets_ms.
 * Entries holds the boxes in channel order, so the returned list matches the channels by index.
 * Nothing outside the dialog is changed: the caller reads the values once exec reports acceptance.
 */
#include "OffsetsDialog.h"

#include "OffsetEntry.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

OffsetsDialog::OffsetsDialog(const std::vector<QString>& channels,
                             const std::vector<double>& offsets_ms, QWidget* parent)
    : QDialog(parent) {
    setObjectName("OffsetsDialog");
    setWindowTitle(tr("Channel offsets"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        new QLabel(tr("How much later each channel is shown than the grid's time, in milliseconds\n"
                      "(negative: earlier)."),
                   this));
    // Up to 32 channels: the list scrolls rather than growing past the screen.
    auto* list = new QWidget;
    auto* form = new QFormLayout(list);
    for (std::size_t i = 0; i < channels.size(); ++i) {
        auto* entry = new OffsetEntry(kLimit_ms, list);
        entry->setObjectName(QString("Offset%1").arg(i + 1));
        // Channels beyond the end of offsets_ms start at 0.
        entry->setValue(i < offsets_ms.size() ? offsets_ms[i] : 0.0);
        form->addRow(QString("%1  %2").arg(i + 1).arg(channels[i]), entry);
        Entries.push_back(entry);
    }
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(list);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    layout->addWidget(scroll, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // A button with the reset role neither accepts nor rejects, so the dialog stays open and the
    // zeros count only after OK.
    QPushButton* reset = buttons->addButton(tr("Reset all"), QDialogButtonBox::ResetRole);
    reset->setObjectName("ResetOffsets");
    connect(reset, &QPushButton::clicked, this, [this] {
        for (OffsetEntry* entry : Entries)
            entry->setValue(0.0);
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Typing starts in the first channel's box, its offset chosen to be typed over.
    if (!Entries.empty()) {
        Entries.front()->setFocus();
        Entries.front()->selectAll();
    }
}

std::vector<double> OffsetsDialog::Offsets_ms() const {
    std::vector<double> offsets_ms;
    // The values carry the box's rounding to three decimals: 40.0004 set above comes back as 40.
    for (const OffsetEntry* entry : Entries)
        offsets_ms.push_back(entry->value());
    return offsets_ms;
}
