/*
 * Each constructor stores its answer and hands Answer() to a poller, which fills in and accepts
 * whichever known box is the active modal one.
 */
#include "InputAnswer.h"

#include "OffsetsDialog.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QInputDialog>

// poller_ is declared last, so it is destroyed before the members its callback uses.
InputAnswer::InputAnswer(QString text)
    : text_(std::move(text)),
      poller_(std::make_unique<windowtest::Poller>([this] { return Answer(); })) {}

InputAnswer::InputAnswer(std::vector<double> offsets_ms)
    : offsets_ms_(std::move(offsets_ms)),
      poller_(std::make_unique<windowtest::Poller>([this] { return Answer(); })) {}

bool InputAnswer::Answer() {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* input = qobject_cast<QInputDialog*>(modal)) {
        input->setTextValue(text_);
        input->accept();
        answered_ = true;
    } else if (auto* offsets = qobject_cast<OffsetsDialog*>(modal)) {
        // Box names count from 1, so offsets_ms_[0] goes into Offset1; boxes beyond the list keep
        // their values.
        for (std::size_t i = 0; i < offsets_ms_.size(); ++i)
            offsets->findChild<QDoubleSpinBox*>(QString("Offset%1").arg(i + 1))
                ->setValue(offsets_ms_[i]);
        offsets->accept();
        answered_ = true;
    }
    return answered_;
}
