// The box for one channel's offset in milliseconds, to the microsecond, written without trailing
// zeros ("12.5 ms", "-1200 ms") with a point for the decimals whatever the desktop's language, as
// the viewer writes every time; a comma typed is read as that point. Neither is ever dropped as a
// thousands separator: "12.5" is never read as 125. UI thread only (not thread-safe).
#pragma once

#include <QDoubleSpinBox>

class OffsetEntry : public QDoubleSpinBox {
    Q_OBJECT
public:
    // limit_ms: the largest offset either way.
    OffsetEntry(double limit_ms, QWidget* parent = nullptr);

    QValidator::State validate(QString& text, int& position) const override;

protected:
    QString textFromValue(double value) const override;
};
