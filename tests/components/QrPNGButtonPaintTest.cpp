// What the image button paints: caption, prefix, picture placement, offsets, focus, fitting.
#include "ButtonHarness.h"

#include <QApplication>
#include <QFontMetrics>
#include <gtest/gtest.h>
#include <optional>

using namespace button_test;

namespace {

// The ink of a render: every pixel that differs from the panel colour.
struct Ink {
    // Starting from inverted limits lets the first matching pixel set all four edges through min
    // and max. With no match, left stays at 1048576, right at -1 and count at 0, so the edges mean
    // something only when count is above zero.
    int left = 1 << 20, right = -1, top = 1 << 20, bottom = -1;
    int count = 0;
};

// Scans area with both ends included. When a colour is given in only, just exact matches count,
// which separates a red picture from its caption; panel pixels are skipped even then.
Ink InkOf(const QImage& image, const QRect& area, const std::optional<QColor>& only = {}) {
    Ink ink;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = PixelAt(image, x, y);
            if (c == kPanel || (only && c != *only))
                continue;
            ink.left = std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
            ink.top = std::min(ink.top, y);
            ink.bottom = std::max(ink.bottom, y);
            ++ink.count;
        }
    return ink;
}

class QrPNGButtonPaint : public ::testing::Test {
protected:
    // The expected positions are worked out from this 100 x 30 size. White is the caption colour
    // that must vanish when the button is down with a down colour, or disabled.
    void SetUp() override {
        QPalette palette = button.palette();
        palette.setColor(QPalette::ButtonText, Qt::white);
        button.setPalette(palette);
        QFont font("Liberation Sans");
        font.setPixelSize(14);
        font.setStyleStrategy(QFont::NoAntialias); // exact caption colours
        button.setFont(font);
        button.resize(100, 30);
    }
    RecordingButton button;
};

// A caption of exactly `width` pixels in the button's font.
QString CaptionOfWidth(const QFont& font, int width) {
    const QFontMetrics metrics(font);
    // Repeats each narrow character 1 to 59 times and returns the first string whose advance
    // matches exactly. A font may offer no match, so the result can be empty and the caller has to
    // check it.
    for (const QChar c : QStringLiteral("il1tfjrIJ.:"))
        for (int n = 1; n < 60; ++n) {
            const QString text(n, c);
            if (metrics.horizontalAdvance(text) == width)
                return text;
        }
    return {};
}

// Picture, gap and caption are placed as one block: 16 + 4 + 40 = 60 pixels of 100, leaving 20 on
// each side. The picture covers columns 20 to 35 and the caption columns 40 to 79; the picture's
// top is (30 - 10) / 2 = 10.
TEST_F(QrPNGButtonPaint, PictureAndCaptionAreCentredTogether) {
    const QString caption = CaptionOfWidth(button.font(), 40);
    ASSERT_FALSE(caption.isEmpty());
    button.SetCaption(caption);
    button.SetImgAt(Solid(QSize(16, 10), QColor(255, 0, 0)));
    const QImage image = Render(button);
    const Ink picture = InkOf(image, button.rect(), QColor(255, 0, 0));
    EXPECT_EQ(picture.left, 20);
    EXPECT_EQ(picture.right, 35);
    EXPECT_EQ(picture.top, 10);
    // Starting at column 36 keeps the picture out of the measurement. The first ink may sit one
    // pixel in, since a glyph can have blank space on its left.
    const Ink text = InkOf(image, QRect(36, 0, 64, 30));
    EXPECT_GE(text.left, 40);
    EXPECT_LE(text.left, 41);
    EXPECT_LE(text.right, 79);
}

TEST_F(QrPNGButtonPaint, PressedFaceShiftsContentAndUsesDownColor) {
    button.SetImgAt(Solid(QSize(10, 10), QColor(255, 0, 0)));
    const Ink up = InkOf(Render(button), button.rect(), QColor(255, 0, 0));
    button.SetDown(true);
    const Ink down = InkOf(Render(button), button.rect(), QColor(255, 0, 0));
    EXPECT_EQ(down.left, up.left + 1);
    EXPECT_EQ(down.top, up.top + 1);

    // Set only after the shift was measured, so the first half depends on the down state alone.
    // The caption must then contain no white at all.
    button.SetDownColor(QColor(0, 255, 255));
    button.SetCaption("X");
    const QImage image = Render(button);
    EXPECT_GT(InkOf(image, button.rect(), QColor(0, 255, 255)).count, 5);
    EXPECT_EQ(InkOf(image, button.rect(), QColor(255, 255, 255)).count, 0);
}

// The same caption is grey while disabled and takes the down colour once down, although the button
// stays disabled throughout.
TEST_F(QrPNGButtonPaint, DownColorWinsOverTheDisabledGrey) {
    button.SetCaption("X");
    button.SetDownColor(QColor(0, 255, 255));
    button.setEnabled(false);
    EXPECT_GT(InkOf(Render(button), button.rect(), QColor(128, 128, 128)).count, 5);
    EXPECT_EQ(InkOf(Render(button), button.rect(), QColor(255, 255, 255)).count, 0);
    button.SetDown(true);
    EXPECT_GT(InkOf(Render(button), button.rect(), QColor(0, 255, 255)).count, 5);
    EXPECT_EQ(InkOf(Render(button), button.rect(), QColor(128, 128, 128)).count, 0);
}

TEST_F(QrPNGButtonPaint, AmpersandUnderlinesOrShowsItself) {
    button.SetCaption("W");
    const Ink plain = InkOf(Render(button), button.rect());
    button.SetCaption("&W");
    const QImage prefixed_image = Render(button);
    const Ink prefixed = InkOf(prefixed_image, button.rect());
    // Same letter at the same place, plus an underline below it.
    EXPECT_EQ(prefixed.left, plain.left);
    EXPECT_EQ(prefixed.right, plain.right);
    EXPECT_GT(prefixed.bottom, plain.bottom);
    // The cropped area ends at the plain letter's last row, which leaves the underline out. An
    // equal count there shows that the letter itself is unchanged.
    EXPECT_EQ(InkOf(prefixed_image, QRect(0, 0, 100, plain.bottom + 1)).count, plain.count);

    button.SetInterpretPrefix(false);
    const Ink literal = InkOf(Render(button), button.rect());
    // Still measured without the "&", so it starts where the letter did and runs on.
    EXPECT_LE(std::abs(literal.left - plain.left), 2);
    EXPECT_GT(literal.right, plain.right + 5);
    EXPECT_LE(literal.bottom, plain.bottom);
}

TEST_F(QrPNGButtonPaint, FocusFrameInvertsTheEdgeWhileFocused) {
    QWidget window;
    button.setParent(&window);
    window.show();
    QApplication::setActiveWindow(&window);
    button.setFocus();
    ASSERT_TRUE(button.hasFocus());
    // Inverting the panel's 64 gives 255 - 64 = 191 in each channel. The frame is dotted, so (0,
    // 0) is inverted and (1, 0) is not; (98, 29) is inverted too, so the parity of x + y does not
    // predict the dots.
    const QColor inverted(255 - 64, 255 - 64, 255 - 64);
    QImage image = Render(button);
    EXPECT_EQ(PixelAt(image, 0, 0), inverted);
    EXPECT_EQ(PixelAt(image, 1, 0), kPanel);
    EXPECT_EQ(PixelAt(image, 98, 29), inverted);
    EXPECT_EQ(PixelAt(image, 0, 2), inverted);
    EXPECT_EQ(PixelAt(image, 50, 15), kPanel);
    button.SetDrawFocusRect(false);
    image = Render(button);
    EXPECT_EQ(PixelAt(image, 0, 0), kPanel);
    // The window is local and the button is a fixture member. Detaching it stops the window's
    // destructor from deleting a child that was not allocated with new.
    button.setParent(nullptr);
}

// A face whose column c is coloured (c * 5, 100, 0), so every drawn column tells its source.
QImage ColumnFace(int width, int height) {
    // The factor 5 keeps red within 255 up to column 51; the 40 columns used here end at 195.
    QImage face(width, height, QImage::Format_ARGB32);
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
            face.setPixelColor(x, y, QColor(x * 5, 100, 0));
    return face;
}

// The columns list needs one entry for each pixel of button_width, because the test indexes it by
// x without a bounds check.
struct FitCase {
    int button_width;
    // Face column shown in each button column, -1 for the button's colour.
    std::vector<int> columns;
};

std::vector<int> Columns(std::initializer_list<std::pair<int, int>> runs) {
    // Each run: (first face column or -1, count).
    std::vector<int> columns;
    // A negative start repeats -1 and does not count upwards: {{0, 2}, {-1, 2}} becomes 0, 1, -1,
    // -1.
    for (auto [first, count] : runs)
        for (int i = 0; i < count; ++i)
            columns.push_back(first < 0 ? -1 : first + i);
    return columns;
}

// The last 15 face columns stay at the right edge and up to 25 columns fill the left. At width 80
// the gap is 80 - 25 - 15 = 40; face columns 15 to 39 fill 25 of it, and the other 15 show the
// button's colour.
TEST_F(QrPNGButtonPaint, WidthFittingKeepsTheRightCapAndRepeatsTheMiddle) {
    TPNGComponent face;
    face.SetImage(ColumnFace(40, 20));
    button.SetImgNormal(&face);
    button.SetImageWidthAdjust(true);
    const FitCase cases[] = {
        {30, Columns({{0, 15}, {25, 15}})},                     // narrower than the face
        {40, Columns({{0, 25}, {25, 15}})},                     // exactly the face
        {60, Columns({{0, 25}, {15, 20}, {25, 15}})},           // gap filled from column 15 on
        {65, Columns({{0, 25}, {15, 25}, {25, 15}})},           // widest fully filled
        {80, Columns({{0, 25}, {15, 25}, {-1, 15}, {25, 15}})}, // gap left open
    };
    for (const FitCase& c : cases) {
        button.resize(c.button_width, 30);
        const QImage image = Render(button);
        for (int x = 0; x < c.button_width; ++x) {
            const int column = c.columns[static_cast<std::size_t>(x)];
            const QColor expected = column < 0 ? kPanel : QColor(column * 5, 100, 0);
            // Stops at the first wrong column, since one misplaced run would otherwise report a
            // failure for each pixel after it.
            ASSERT_EQ(PixelAt(image, x, 5), expected) << "width " << c.button_width << " x " << x;
        }
        EXPECT_EQ(PixelAt(image, 10, 20), kPanel); // below the face
    }
}

TEST_F(QrPNGButtonPaint, WithoutFittingTheFaceIsDrawnAtTheCorner) {
    TPNGComponent face;
    face.SetImage(ColumnFace(40, 20));
    button.SetImgNormal(&face);
    const QImage image = Render(button);
    EXPECT_EQ(PixelAt(image, 0, 0), QColor(0, 100, 0));
    EXPECT_EQ(PixelAt(image, 39, 19), QColor(195, 100, 0));
    EXPECT_EQ(PixelAt(image, 40, 5), kPanel);
}

// The face is white with alpha 0, so copying its colour without blending would show white here
// instead of the panel.
TEST_F(QrPNGButtonPaint, FacesAreDrawnWithTheirTransparency) {
    TPNGComponent face;
    face.SetImage(Solid(QSize(30, 30), QColor(255, 255, 255, 0)));
    button.SetImgNormal(&face);
    EXPECT_EQ(PixelAt(Render(button), 5, 5), kPanel);
}

TEST_F(QrPNGButtonPaint, MissingComponentsShowTheButtonColour) {
    button.SetColor(QColor(10, 20, 30));
    const QImage image = Render(button);
    EXPECT_EQ(PixelAt(image, 0, 0), QColor(10, 20, 30));
    EXPECT_EQ(PixelAt(image, 99, 29), QColor(10, 20, 30));
}

} // namespace
