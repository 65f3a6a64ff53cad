/*
 * Adapts a spin box to offsets in milliseconds: the constructor fixes locale and range, validate
 * turns a comma into a point before the base class judges the text, and textFromValue shortens
 * what is shown.
 */
#include "OffsetEntry.h"

#include <QLocale>

namespace {

constexpr int kDecimals = 3;

} // namespace

OffsetEntry::OffsetEntry(double limit_ms, QWidget* parent) : QDoubleSpinBox(parent) {
    // No separator of thousands is written or read, so none can swallow a decimal point.
    QLocale point = QLocale::c();
    point.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    setLocale(point);
    setDecimals(kDecimals);
    setRange(-limit_ms, limit_ms);
    setSingleStep(40);
    setSuffix(tr(" ms"));
    setAccelerated(true);
}

QValidator::State OffsetEntry::validate(QString& text, int& position) const {
    text.replace(',', '.');
    return QDoubleSpinBox::validate(text, position);
}

QString OffsetEntry::textFromValue(double value) const {
    // Three decimals guarantee a point, so 1200 goes from "1200.000" to "1200" without losing its
    // own zeros.
    QString text = QString::number(value, 'f', kDecimals);
    while (text.endsWith('0'))
        text.chop(1);
    if (text.endsWith('.'))
        text.chop(1);
    // A value such as -0.0001 rounds to "-0.000" and would otherwise show as "-0".
    return text == "-0" ? QString("0") : text;
}
