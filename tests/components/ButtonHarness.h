// Helpers for image button tests: faces of one colour each and a button that records events.
// UI thread only.
#pragma once

#include "TPNGComponent.h"
#include "TQrPNGButton.h"
#include "WidgetTestKit.h"

#include <QStringList>

namespace button_test {

inline const QColor kPanel(64, 64, 64);
inline const QColor kNormalFace(255, 0, 0);
inline const QColor kClickFace(0, 0, 255);
inline const QColor kOverFace(0, 255, 0);

// An image of one colour.
QImage Solid(QSize size, const QColor& colour);

// A button that counts its clicks and collects resource errors instead of showing them.
class RecordingButton : public TQrPNGButton {
public:
    RecordingButton();
    int clicks2 = 0;
    int clicks = 0;
    QStringList errors;

protected:
    void ShowResourceError(const QString& message) override { errors << message; }
};

// Three faces of one colour each, 30 x 30.
struct SolidFaces {
    SolidFaces();
    TPNGComponent normal;
    TPNGComponent click;
    TPNGComponent over;
    void AttachTo(TQrPNGButton& button);
};

using widget_test::Move;
using widget_test::PixelAt;
using widget_test::Press;
using widget_test::Release;
using widget_test::Render;

} // namespace button_test
