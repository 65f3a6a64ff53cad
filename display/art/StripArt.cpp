/*
 * Draws the transport strip's pictures. For each entry of the shared button table, DrawStrip
 * paints a round body and then an icon over it, both coloured by ColoursFor for the same look. The
 * icon functions take a centre and a radius and derive their proportions from the radius, so small
 * and large buttons share one set of shapes. The play glyph and the panel don't use the table;
 * their coordinates are fixed.
 */
#include "StripArt.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>
#include <iterator>

namespace art {
namespace {

// The icon of each button of kShownStripButtons, in the same order.
enum class Icon { JumpBack, PlayPause, Stop, JumpForward };
// DrawStrip looks icons up by table index, so reordering the button table means reordering this
// list too.
constexpr Icon kIcons[] = {Icon::JumpBack, Icon::PlayPause, Icon::Stop, Icon::JumpForward};
// Catches a differing number of entries, but not a differing order.
static_assert(std::size(kIcons) == kShownStripButtons.size());

struct BodyColours {
    QColor top;
    QColor bottom;
    QColor icon;
};

// The pressed gradients run from dark to light, the reverse of the other two looks, so the button
// appears hollow instead of raised.
BodyColours ColoursFor(Look look, bool primary) {
    if (primary) {
        switch (look) {
        case Look::Normal:
            return {QColor(74, 160, 232), QColor(38, 110, 188), QColor(255, 255, 255)};
        case Look::Hover:
            return {QColor(112, 190, 250), QColor(54, 136, 214), QColor(255, 255, 255)};
        case Look::Pressed:
            return {QColor(26, 80, 136), QColor(40, 108, 176), QColor(208, 232, 255)};
        }
    }
    switch (look) {
    case Look::Normal:
        return {QColor(96, 96, 96), QColor(70, 70, 70), QColor(226, 226, 226)};
    case Look::Hover:
        return {QColor(120, 120, 120), QColor(86, 86, 86), QColor(255, 255, 255)};
    case Look::Pressed:
        return {QColor(40, 40, 40), QColor(58, 58, 58), QColor(140, 204, 255)};
    }
    // All three looks have returned by now; only a value outside the enumeration gets here, and it
    // yields invalid colours.
    return {};
}

// Layers go on from the bottom up: shadow, body, shading, rim. The radius is the body's outer
// edge; only the shadow reaches past it.
void DrawBody(QPainter& painter, QPointF centre, qreal radius, Look look, bool primary) {
    const BodyColours colours = ColoursFor(look, primary);
    painter.setPen(Qt::NoPen);
    if (look != Look::Pressed) {
        // Soft drop shadow: the button stands out of the panel.
        painter.setBrush(QColor(0, 0, 0, 36));
        // With radius 18 this reaches 19.6 pixels to the left, within the 22 (hit radius 19 plus
        // margin 3) that the button's slice allows.
        painter.drawEllipse(centre + QPointF(0, 1.4), radius + 1.6, radius + 1.6);
        painter.setBrush(QColor(0, 0, 0, 70));
        painter.drawEllipse(centre + QPointF(0, 1.0), radius + 0.6, radius + 0.6);
    }
    QLinearGradient fill(centre.x(), centre.y() - radius, centre.x(), centre.y() + radius);
    fill.setColorAt(0, colours.top);
    fill.setColorAt(1, colours.bottom);
    painter.setBrush(fill);
    painter.drawEllipse(centre, radius, radius);

    if (look == Look::Pressed) {
        // Inner shadow along the top edge: the button sits pushed into the panel.
        QRadialGradient shade(centre + QPointF(0, radius * 0.35), radius * 1.25);
        // The shade is centred 0.35 radius low and is clear out to 0.875 radius. The button's
        // bottom edge, 0.65 away, stays clear, while the top edge, 1.35 away, lies past the last
        // stop and gets the full darkness.
        shade.setColorAt(0.70, QColor(0, 0, 0, 0));
        shade.setColorAt(1.0, QColor(0, 0, 0, 120));
        painter.setBrush(shade);
        painter.drawEllipse(centre, radius, radius);
    } else {
        // Gloss on the upper half.
        QLinearGradient gloss(centre.x(), centre.y() - radius, centre.x(), centre.y());
        gloss.setColorAt(0, QColor(255, 255, 255, look == Look::Hover ? 60 : 42));
        // Past its last stop the gradient continues with that stop's colour, so the lower half
        // stays untouched although the whole ellipse is painted.
        gloss.setColorAt(1, QColor(255, 255, 255, 0));
        painter.setBrush(gloss);
        painter.drawEllipse(centre, radius - 1.2, radius - 1.2);
    }

    // Rim: light on top, dark below, or the accent colour while hovered or pressed.
    QPen rim;
    if (look == Look::Normal) {
        QLinearGradient edge(centre.x(), centre.y() - radius, centre.x(), centre.y() + radius);
        edge.setColorAt(0, QColor(255, 255, 255, 70));
        edge.setColorAt(1, QColor(0, 0, 0, 90));
        rim = QPen(QBrush(edge), 1.0);
    } else {
        const QColor accent = primary ? QColor(190, 228, 255) : kAccent;
        rim = QPen(look == Look::Hover ? accent : kAccentDeep.lighter(130), 1.6);
    }
    painter.setPen(rim);
    painter.setBrush(Qt::NoBrush);
    // A pen straddles its path, so the ellipse shrinks by half the pen: radius 18 with a 1.6 pen
    // is drawn at 17.2 and ends exactly at 18.
    painter.drawEllipse(centre, radius - rim.widthF() / 2, radius - rim.widthF() / 2);
}

// A circular arrow around "30"; the arrow runs anticlockwise for a jump back.
void DrawJumpIcon(QPainter& painter, QPointF centre, qreal radius, const QColor& colour,
                  bool forward) {
    const qreal arc_radius = radius * 0.56;
    // The minimum takes effect below a radius of about 16.8, keeping the line visible on small
    // buttons.
    const qreal stroke = std::max(1.6, radius * 0.095);
    painter.save();
    painter.translate(centre);
    // Mirroring turns the anticlockwise arrow into a clockwise one. The digits are drawn after the
    // restore, so they are never mirrored.
    if (forward)
        painter.scale(-1, 1);
    QPainterPath arc;
    const QRectF circle(-arc_radius, -arc_radius, 2 * arc_radius, 2 * arc_radius);
    arc.arcMoveTo(circle, 140);
    // Qt measures angles anticlockwise from three o'clock: the arc runs from 140 degrees round to
    // 440, that is 80, just right of the top, leaving a 60-degree gap for the arrowhead to point
    // into.
    arc.arcTo(circle, 140, 300);
    painter.setPen(QPen(colour, stroke, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(arc);
    // Arrowhead at the top, pointing along the arc.
    const qreal head = radius * 0.21;
    QPainterPath arrow;
    arrow.moveTo(-head * 1.1, -arc_radius);
    // The base lies slightly right of the arc's end, so the head covers it: at radius 18, x is
    // about 2.1 against 1.7.
    arrow.lineTo(head * 0.55, -arc_radius - head);
    arrow.lineTo(head * 0.55, -arc_radius + head);
    arrow.closeSubpath();
    painter.setPen(QPen(colour, stroke * 0.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(colour);
    painter.drawPath(arrow);
    painter.restore();

    QFont font(QStringLiteral("Liberation Sans"));
    font.setBold(true);
    font.setPixelSize(qRound(radius * 0.54));
    QPainterPath digits;
    // As outlines, the digits scale with the painter and can be centred by their real bounds
    // rather than by font metrics.
    digits.addText(0, 0, font, QStringLiteral("30"));
    const QRectF box = digits.boundingRect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPath(digits.translated(centre - box.center() + QPointF(0.2, 0.3)));
}

void DrawPlayPauseIcon(QPainter& painter, QPointF centre, qreal radius, const QColor& colour) {
    const qreal height = radius * 0.62;
    const qreal triangle = height * 0.88;
    const qreal bar = radius * 0.12;
    const qreal gap = radius * 0.14;
    // Triangle, gap, bar, narrower gap, bar. At radius 29 this is about 29.7 wide and starts 13.7
    // left of the centre, including the small shift to the right.
    const qreal total = triangle + gap + bar + gap * 0.7 + bar;
    const qreal left = centre.x() - total / 2 + radius * 0.04;
    const qreal top = centre.y() - height / 2;
    painter.setPen(QPen(colour, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(colour);
    QPainterPath play;
    play.moveTo(left, top);
    play.lineTo(left + triangle, centre.y());
    play.lineTo(left, top + height);
    play.closeSubpath();
    painter.drawPath(play);
    const qreal bars_left = left + triangle + gap;
    // An outline would thicken the bars and eat into the gap between them.
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(bars_left, top + 1, bar, height - 2), 0.8, 0.8);
    painter.drawRoundedRect(QRectF(bars_left + bar + gap * 0.7, top + 1, bar, height - 2), 0.8,
                            0.8);
}

void DrawStopIcon(QPainter& painter, QPointF centre, qreal radius, const QColor& colour) {
    const qreal side = radius * 0.68;
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawRoundedRect(QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side), 2.0,
                            2.0);
}

} // namespace

QImage DrawStrip(Look look, int scale) {
    // Only the canvas and the painter know the scale; the table's coordinates below stay logical,
    // so 214 x 82 becomes 428 x 164 at scale 2.
    QImage image = NewCanvas(kStripSize, scale);
    QPainter painter(&image);
    PreparePainter(painter, scale);
    for (std::size_t i = 0; i < kShownStripButtons.size(); ++i) {
        const StripButton& place = kShownStripButtons[i];
        const Icon icon_kind = kIcons[i];
        const QPointF centre(place.centre_x, place.centre_y);
        // Play or pause is the one button with the accented body colours.
        const bool primary = icon_kind == Icon::PlayPause;
        // Each button's art stays inside its hit circle plus a soft shadow, well inside its slice.
        const qreal radius = place.hit_radius - 1.0;
        DrawBody(painter, centre, radius, look, primary);
        const QColor icon = ColoursFor(look, primary).icon;
        // A pressed button's icon sinks by a pixel with it.
        const QPointF icon_centre = centre + QPointF(0, look == Look::Pressed ? 1.0 : 0.0);
        switch (icon_kind) {
        case Icon::JumpBack:
            DrawJumpIcon(painter, icon_centre, radius, icon, false);
            break;
        case Icon::PlayPause:
            DrawPlayPauseIcon(painter, icon_centre, radius, icon);
            break;
        case Icon::Stop:
            DrawStopIcon(painter, icon_centre, radius, icon);
            break;
        case Icon::JumpForward:
            DrawJumpIcon(painter, icon_centre, radius, icon, true);
            break;
        }
    }
    return image;
}

QImage DrawPlayGlyph(int scale) {
    // Sized to sit where the pause bars stand: columns 3..16 and rows 0..17 of the glyph box.
    QImage image = NewCanvas(QSize(17, 18), scale);
    QPainter painter(&image);
    PreparePainter(painter, scale);
    painter.setPen(QPen(Qt::white, 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::white);
    QPainterPath triangle;
    // The pen adds half a pixel all round, so the left edge falls on column 3 and the height fills
    // the 18 rows exactly.
    triangle.moveTo(3.5, 0.5);
    triangle.lineTo(16.0, 9.0);
    triangle.lineTo(3.5, 17.5);
    triangle.closeSubpath();
    painter.drawPath(triangle);
    return image;
}

QImage DrawPanel(int scale) {
    const QSize size(313, 103);
    QImage image = NewCanvas(size, scale);
    QPainter painter(&image);
    PreparePainter(painter, scale);
    QLinearGradient fill(0, 0, 0, size.height());
    fill.setColorAt(0, kPanel.lighter(112));
    fill.setColorAt(1, kPanel);
    // This covers the whole canvas, so unlike the strips the panel has no transparent pixels.
    painter.fillRect(QRectF(QPointF(0, 0), QSizeF(size)), fill);
    painter.fillRect(QRectF(0, 0, size.width(), 1), QColor(255, 255, 255, 40));
    // The groove the position bar runs in.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 60));
    // A corner radius of half the height, 5.5 of 11, gives the groove fully round ends.
    painter.drawRoundedRect(QRectF(10, 87, size.width() - 20, 11), 5.5, 5.5);
    return image;
}

} // namespace art
