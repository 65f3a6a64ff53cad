/*
 * Builds faces of a single colour, so that one pixel of a painted button tells which face it
 * shows, and counts the button's two click signals separately.
 */
#include "ButtonHarness.h"

namespace button_test {

QImage Solid(QSize size, const QColor& colour) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

RecordingButton::RecordingButton() {
    SetColor(kPanel);
    // Counts only when the signal names this very button as its sender.
    connect(this, &TQrPNGButton::OnClick2, this, [this](TQrPNGButton* sender) {
        if (sender == this)
            ++clicks2;
    });
    connect(this, &TQrPNGButton::OnClick, this, [this] { ++clicks; });
}

SolidFaces::SolidFaces() {
    normal.SetImage(Solid(QSize(30, 30), kNormalFace));
    click.SetImage(Solid(QSize(30, 30), kClickFace));
    over.SetImage(Solid(QSize(30, 30), kOverFace));
}

void SolidFaces::AttachTo(TQrPNGButton& button) {
    // The button is given the addresses of these members, not new components.
    button.SetImgNormal(&normal);
    button.SetImgClick(&click);
    button.SetImgOver(&over);
}

} // namespace button_test
