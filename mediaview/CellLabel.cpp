#include "CellLabel.h"

#include "MediaTimeText.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace {

constexpr int kMargin = 3;    // between the plate and the cell's edges
constexpr int kPadding = 3;   // between the plate's edges and what it carries
constexpr int kMinPixels = 9; // smallest font that is still read at a glance
constexpr int kMaxPixels = 13;
// Dark enough that white text stands out over white, light enough to see the picture through.
const QColor kPlate(0, 0, 0, 170);
const QColor kText(255, 255, 255);
const QString kGap = QStringLiteral("  ");
const QString kDot = QStringLiteral(" \u00b7 "); // between the name and the offset

// A speaker: a box and a cone, with one sound wave.
void PaintSpeaker(QPainter& painter, const QRectF& box) {
    const qreal w = box.width();
    const qreal h = box.height();
    QPainterPath speaker;
    speaker.moveTo(box.left(), box.top() + h * 0.35);
    speaker.lineTo(box.left() + w * 0.25, box.top() + h * 0.35);
    speaker.lineTo(box.left() + w * 0.55, box.top() + h * 0.1);
    speaker.lineTo(box.left() + w * 0.55, box.top() + h * 0.9);
    speaker.lineTo(box.left() + w * 0.25, box.top() + h * 0.65);
    speaker.lineTo(box.left(), box.top() + h * 0.65);
    speaker.closeSubpath();
    painter.fillPath(speaker, kText);
    painter.setPen(QPen(kText, std::max<qreal>(1.0, h / 10)));
    const QRectF wave(box.left() + w * 0.4, box.top() + h * 0.25, w * 0.5, h * 0.5);
    // Qt counts angles in sixteenths of a degree: the arc runs from -50 to 50 degrees, bulging to
    // the right, away from the cone.
    painter.drawArc(wave, -50 * 16, 100 * 16);
}

} // namespace

QFont CellLabel::font(int cell_height) {
    QFont font;
    // A cell 180 pixels high gets 11; below 160 it stays at 9, and from 208 up at 13.
    font.setPixelSize(std::clamp(cell_height / 16, kMinPixels, kMaxPixels));
    return font;
}

CellLabel::Layout CellLabel::layout(const QRect& cell, std::optional<double> time_s) const {
    const QFontMetrics metrics(font(cell.height()));
    const int line = metrics.height();
    const int room = cell.width() - 2 * kMargin - 2 * kPadding;
    if (cell.height() < line + 2 * (kMargin + kPadding) || room <= 0)
        return {};
    const int speaker_width = audible_ ? line + kPadding : 0;
    if (room < speaker_width)
        return {};
    Layout parts;
    const QString time = time_s ? MediaTimeText::Clock(*time_s) : QString();
    const QString offset = offset_s_ != 0.0 ? QString::asprintf("%+.3f s", offset_s_) : QString();
    // The time is what changes and what a reader compares, and the offset says what the time
    // is worth beside the other cells': the name gives way first.
    const QString kept = offset.isEmpty() || time.isEmpty() ? offset + time : offset + kGap + time;
    parts.shown = kept;
    const QString full_name = counted_ && !name_.isEmpty() ? "# " + name_ : name_;
    if (!full_name.isEmpty()) {
        const QString gap = kept.isEmpty() ? QString() : offset.isEmpty() ? kGap : kDot;
        const int name_room = room - speaker_width - metrics.horizontalAdvance(gap + kept);
        const QString name =
            name_room > 0 ? metrics.elidedText(full_name, Qt::ElideRight, name_room) : QString();
        if (!name.isEmpty())
            parts.shown = name + gap + kept;
    }
    const int text_width = std::min(metrics.horizontalAdvance(parts.shown), room - speaker_width);
    if (text_width <= 0 && !audible_)
        return {};
    const int left = cell.left() + kMargin;
    const int bottom = cell.bottom() - kMargin;
    parts.plate =
        QRect(left, bottom - line - 2 * kPadding + 1,
              speaker_width + std::max(text_width, 0) + 2 * kPadding, line + 2 * kPadding);
    const QPoint inside = parts.plate.topLeft() + QPoint(kPadding, kPadding);
    if (audible_)
        parts.speaker = QRect(inside, QSize(line, line));
    parts.text = QRect(inside + QPoint(speaker_width, 0), QSize(std::max(text_width, 0), line));
    return parts;
}

void CellLabel::paint(QPainter& painter, const QRect& cell, std::optional<double> time_s) const {
    const Layout parts = layout(cell, time_s);
    if (parts.plate.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(parts.plate, kPlate);
    if (!parts.speaker.isEmpty())
        PaintSpeaker(painter, parts.speaker);
    painter.setFont(font(cell.height()));
    // Set after the speaker, which leaves its own pen behind.
    painter.setPen(kText);
    painter.drawText(parts.text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     parts.shown);
    painter.restore();
}
