/*
 * Paints the two button faces from fixed coordinates at scale 1, back to front, so that later
 * shapes cover earlier ones. Both drawings take the same path: a clear canvas, a prepared painter,
 * the plate if highlighted, then the shapes, whose main colours are brighter when highlighted.
 * They share no state and can be called in either order.
 */
#include "FaceArt.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <cmath>
#include <numbers>

namespace art {
namespace {

// The highlighted faces sit on a faint rounded plate, so hovering reads at a glance.
void DrawHighlightPlate(QPainter& painter, QSizeF size) {
    painter.setPen(QPen(QColor(255, 255, 255, 40), 1.0));
    painter.setBrush(QColor(255, 255, 255, 26));
    // The corner follows the face's size: 8 pixels on the 48-pixel folder, 4 on the 24-pixel gear.
    const qreal corner = size.width() / 6;
    // The half-pixel inset centres the one-pixel outline on the border pixels, so it stays sharp
    // and is not cut off at the canvas edge.
    painter.drawRoundedRect(QRectF(QPointF(0.5, 0.5), size - QSizeF(1, 1)), corner, corner);
}

} // namespace

QImage DrawFolderOpen(bool highlighted) {
    QImage image = NewCanvas(QSize(48, 48), 1);
    QPainter painter(&image);
    PreparePainter(painter, 1);
    if (highlighted)
        DrawHighlightPlate(painter, QSizeF(48, 48));

    const QColor back = highlighted ? QColor(222, 160, 54) : QColor(196, 140, 48);
    const QColor front_top = highlighted ? QColor(255, 214, 110) : QColor(238, 190, 88);
    const QColor front_bottom = highlighted ? QColor(246, 178, 62) : QColor(216, 158, 56);

    // Back of the folder with its tab.
    QPainterPath rear;
    rear.moveTo(8, 37);
    rear.lineTo(8, 13.5);
    rear.quadTo(8, 11, 10.5, 11);
    rear.lineTo(18.5, 11);
    rear.lineTo(21.5, 14);
    rear.lineTo(37.5, 14);
    rear.quadTo(40, 14, 40, 16.5);
    rear.lineTo(40, 37);
    rear.closeSubpath();
    painter.setPen(QPen(back.darker(135), 1.0));
    painter.setBrush(back);
    painter.drawPath(rear);

    // A sheet of paper standing in the folder.
    painter.setPen(QPen(QColor(180, 180, 180), 0.8));
    painter.setBrush(QColor(248, 248, 244));
    painter.drawRect(QRectF(12.5, 17.5, 23, 14));
    painter.setPen(QPen(QColor(170, 170, 170), 1.0));
    painter.drawLine(QPointF(15.5, 21.5), QPointF(32.5, 21.5));
    painter.drawLine(QPointF(15.5, 24.5), QPointF(29.5, 24.5));

    // The front flap, opened towards the viewer.
    QPainterPath flap;
    flap.moveTo(12, 22.5);
    flap.lineTo(44.5, 22.5);
    flap.quadTo(46, 22.5, 45.4, 24);
    flap.lineTo(40.2, 37.5);
    flap.lineTo(5.5, 37.5);
    flap.lineTo(10.6, 23.6);
    flap.quadTo(11, 22.5, 12, 22.5);
    flap.closeSubpath();
    // Gradient points are in painter coordinates, not relative to the shape, so they must move
    // along with the flap's top (22.5) and bottom (37.5).
    QLinearGradient fill(0, 22.5, 0, 37.5);
    fill.setColorAt(0, front_top);
    fill.setColorAt(1, front_bottom);
    painter.setPen(QPen(front_bottom.darker(140), 1.0));
    painter.setBrush(fill);
    painter.drawPath(flap);
    painter.setPen(QPen(QColor(255, 255, 255, highlighted ? 150 : 100), 1.0));
    painter.drawLine(QPointF(12.5, 23.7), QPointF(44, 23.7));
    return image;
}

QImage DrawGear(bool highlighted) {
    QImage image = NewCanvas(QSize(24, 24), 1);
    QPainter painter(&image);
    PreparePainter(painter, 1);
    if (highlighted)
        DrawHighlightPlate(painter, QSizeF(24, 24));

    constexpr int kTeeth = 8;
    constexpr qreal kOuter = 9.6;
    constexpr qreal kInner = 7.2;
    const QPointF centre(12, 12);
    QPainterPath gear;
    for (int i = 0; i < kTeeth * 4; ++i) {
        // Each tooth: rise, top, fall, root, a quarter of the tooth pitch each.
        const qreal angle = (i - 0.5) * 2 * std::numbers::pi / (kTeeth * 4);
        // Of the 32 corners, 1 and 2 lie on the outer radius, 3 and 4 on the inner one, 5 and 6 on
        // the outer again, which makes eight teeth.
        const qreal radius = (i % 4 == 1 || i % 4 == 2) ? kOuter : kInner;
        const QPointF point = centre + QPointF(std::cos(angle), std::sin(angle)) * radius;
        if (i == 0)
            gear.moveTo(point);
        else
            gear.lineTo(point);
    }
    gear.closeSubpath();
    gear.addEllipse(centre, 3.2, 3.2);
    // The ellipse lies wholly inside the outline, so odd-even filling leaves it open as the hub's
    // hole and the background shows through.
    gear.setFillRule(Qt::OddEvenFill);
    const QColor colour = highlighted ? QColor(255, 255, 255) : QColor(196, 196, 196);
    painter.setPen(QPen(colour.darker(150), 0.6));
    painter.setBrush(colour);
    painter.drawPath(gear);
    return image;
}

} // namespace art
