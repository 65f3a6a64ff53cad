// What the transport strip paints: bar, glyphs, texts and the button slices of the strips.
#include "DisplayHarness.h"
#include "DisplayImageFolder.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace display_test;

namespace {

// Sets the display's state, renders it to an image and compares single pixels with positions and
// colours worked out by hand. SetUp configures the main window's geometry and loads the real
// artwork; StripSlices then swaps in one-colour strips, so that a pixel's colour tells which image
// it came from. Button states live in the unit-wide DisplayButtons table, not in the display, so
// the guard is declared first: it saves the table before SetUp changes it and puts it back last.
// ColumnIs, OnlyStripAndBar and RightmostPainted turn a rendered image into one answer for the
// tests.
class PlayerDisplayPaint : public ::testing::Test {
protected:
    void SetUp() override {
        ConfigureLikeMainWindow(display);
        display.LoadImages(DisplayImageFolder());
    }
    ButtonTableGuard guard;
    CountingDisplay display;
};

// Number of dot columns at the display's width.
int Columns(const TPlayerDisplay& display) {
    // The bar keeps 13 pixels free at each side and gives a column 3 pixels, two of dot and one of
    // gap. At width 673 that is 647 / 3 = 215, the remainder of 2 staying empty.
    return (display.width() - 26) / 3;
}

// True when both 2 x 2 squares of column i are exactly `colour` and the gaps around them are not.
::testing::AssertionResult ColumnIs(const QImage& image, int i, const QColor& colour) {
    // Column 0 starts at x 13 and column 214 at 13 + 3 * 214 = 655.
    const int x = 13 + 3 * i;
    for (int y : {90, 91, 93, 94})
        for (int dx : {0, 1})
            if (PixelAt(image, x + dx, y) != colour)
                return ::testing::AssertionFailure()
                       << "column " << i << " pixel (" << x + dx << "," << y << ") is "
                       << PixelAt(image, x + dx, y).name().toStdString();
    // The probes are the gap to the right, the row between the two squares, and the rows just
    // above and below. Marks end at row 88 and ranges start at row 96, so this check holds with
    // either of them painted.
    for (QPoint gap : {QPoint(x + 2, 90), QPoint(x, 92), QPoint(x, 89), QPoint(x, 95)})
        if (PixelAt(image, gap.x(), gap.y()) != kBackground)
            return ::testing::AssertionFailure() << "gap (" << gap.x() << "," << gap.y()
                                                 << ") beside column " << i << " is painted";
    return ::testing::AssertionSuccess();
}

// One bar setting and the number of columns it must fill, counted from the left.
struct BarCase {
    const char* name;
    int duration_s;
    int play_pos_s;
    int white_columns; // columns 0..white_columns-1 white, the rest unplayed
};

class PositionBarColours : public PlayerDisplayPaint,
                           public ::testing::WithParamInterface<BarCase> {};

TEST_P(PositionBarColours, ColumnsSwitchColourOnceAtTheFilledFraction) {
    const BarCase& c = GetParam();
    // Type -1 paints no glyph or text, which leaves the bar as the only thing that varies.
    display.SetType(-1);
    display.SetDuration(c.duration_s);
    display.SetPlayPos(c.play_pos_s);
    const QImage image = Render(display);
    const int n = Columns(display);
    // The expected counts are worked out for 215 columns, so another width must stop the test here
    // instead of failing column by column.
    ASSERT_EQ(n, 215);
    for (int i = 0; i < n; ++i)
        EXPECT_TRUE(ColumnIs(image, i, i < c.white_columns ? kWhite : kUnplayed));
    // Nothing right of the last column, which covers x 655..656.
    EXPECT_EQ(PixelAt(image, 657, 90), kBackground);
    // A column 215 would start here, at 13 + 3 * 215.
    EXPECT_EQ(PixelAt(image, 658, 93), kBackground);
}

// 21 of 430 seconds fills 21 / 430 * 215 = 10.5 columns, and the half-filled one counts as white,
// giving 11. Positions before the start or past the end clamp to 0 and 215 columns, and a duration
// of zero fills nothing whatever the position.
INSTANTIATE_TEST_SUITE_P(
    Cases, PositionBarColours,
    ::testing::Values(BarCase{"DurationZero", 0, 0, 0}, BarCase{"DurationZeroPosLater", 0, 50, 0},
                      BarCase{"AtEnd", 3600, 3600, 215}, BarCase{"PastEnd", 100, 250, 215},
                      BarCase{"FilledTenAndAHalf", 430, 21, 11}, BarCase{"Start", 3600, 0, 0},
                      BarCase{"NegativePosition", 3600, -20, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Marks put a small amber tick above the dot column they fall in, out-of-range ones none, and
// leave the dots as they were.
TEST_F(PlayerDisplayPaint, MarksAreTicksAboveTheirColumns) {
    const QColor tick(255, 176, 32);
    display.SetType(-1);
    // 430 seconds over 215 columns makes a column 2 seconds wide, which keeps the expected indexes
    // easy to work out.
    display.SetDuration(430);
    display.SetPlayPos(21);
    display.SetMarks({0.0, 21.5, 430.0, -1.0, 431.0});
    const QImage image = Render(display);
    // 21.5 / 2 = 10.75 falls in column 10. The mark at 430.0 would compute to column 215, one past
    // the last, and belongs in 214; -1.0 and 431.0 lie outside the duration and get no tick.
    const std::vector<int> ticked{0, 10, 214};
    for (int i = 0; i < Columns(display); ++i) {
        const bool marked = std::find(ticked.begin(), ticked.end(), i) != ticked.end();
        for (int y = 85; y < 89; ++y)
            for (int dx : {0, 1})
                ASSERT_EQ(PixelAt(image, 13 + 3 * i + dx, y), marked ? tick : kBackground)
                    << "column " << i << " y " << y;
        EXPECT_TRUE(ColumnIs(image, i, i < 11 ? kWhite : kUnplayed));
    }
}

// A range is an upright at each end below the dots of its column, joined by a line one pixel high;
// one end alone is its upright; a range never set and one cleared paint the strip as before.
TEST_F(PlayerDisplayPaint, ARangeIsDrawnBelowTheDotsOnlyWhenSet) {
    const QColor range(96, 200, 255);
    display.SetType(-1);
    display.SetDuration(430);
    display.SetPlayPos(21);
    // Taken before a range is ever set, as the reference for the cleared strip at the end.
    const QImage before = Render(display);
    struct Case {
        const char* name;
        std::optional<double> in_s, out_s;
        std::vector<int> uprights;
        int line_from, line_to; // columns the line spans, -1 for none
    };
    // At 2 seconds a column, 21.5 falls in column 10 and 100.0 in column 50. Ends outside the
    // duration are dropped, not clamped, so the last case draws neither upright nor line.
    const Case cases[] = {
        {"both", 21.5, 100.0, {10, 50}, 10, 50},
        {"to the end", 0.0, 430.0, {0, 214}, 0, 214},
        {"in alone", 21.5, std::nullopt, {10}, -1, -1},
        {"out alone", std::nullopt, 100.0, {50}, -1, -1},
        {"out of the bar", -1.0, 431.0, {}, -1, -1},
    };
    for (const Case& c : cases) {
        // Both ends are passed on each call, so no case inherits an end from the one before.
        display.SetRange(c.in_s, c.out_s);
        const QImage image = Render(display);
        for (int i = 0; i < Columns(display); ++i) {
            const bool upright =
                std::find(c.uprights.begin(), c.uprights.end(), i) != c.uprights.end();
            const bool line = c.line_from >= 0 && i >= c.line_from && i <= c.line_to;
            for (int dx : {0, 1, 2}) {
                const int x = 13 + 3 * i + dx;
                // The line also fills the gap pixel between columns, except after its last column:
                // from 10 to 50 it runs from x 43 to x 164, the second pixel of column 50.
                const bool in_line = line && (dx < 2 || i < c.line_to);
                ASSERT_EQ(PixelAt(image, x, 97),
                          in_line || (upright && dx < 2) ? range : kBackground)
                    << c.name << " column " << i << " dx " << dx;
                // Row 97 is shared by line and uprights; rows 96 and 98 belong to the uprights
                // alone.
                for (int y : {96, 98})
                    ASSERT_EQ(PixelAt(image, x, y), upright && dx < 2 ? range : kBackground)
                        << c.name << " column " << i << " dx " << dx << " y " << y;
            }
            EXPECT_TRUE(ColumnIs(image, i, i < 11 ? kWhite : kUnplayed)) << c.name;
        }
    }
    display.SetRange(std::nullopt, std::nullopt);
    // Comparing whole images also catches leftovers outside the rows probed above.
    EXPECT_EQ(Render(display), before);
}

TEST_F(PlayerDisplayPaint, PositionerOffDrawsNoBar) {
    display.SetPositioner(false);
    display.SetDuration(100);
    display.SetPlayPos(50);
    const QImage image = Render(display);
    for (int x = 0; x < display.width(); ++x)
        for (int y = 86; y < display.height(); ++y)
            ASSERT_EQ(PixelAt(image, x, y), kBackground) << x << "," << y;
}

TEST_F(PlayerDisplayPaint, PauseBarsAreOutlinedWhiteRectangles) {
    display.SetType(1);
    const QImage image = Render(display);
    struct Probe {
        QPoint at;
        QColor colour;
    };
    // The bars cover x 336 to 340 and 344 to 348, rows 37 to 54, with a one-pixel outline around
    // white. The background probes sit one pixel outside those edges and in the space between the
    // bars.
    const Probe probes[] = {
        {{336, 37}, kPauseOutline}, {{340, 37}, kPauseOutline}, {{336, 54}, kPauseOutline},
        {{340, 54}, kPauseOutline}, {{338, 45}, kWhite},        {{337, 38}, kWhite},
        {{339, 53}, kWhite},        {{341, 45}, kBackground},   {{343, 45}, kBackground},
        {{338, 36}, kBackground},   {{338, 55}, kBackground},   {{344, 37}, kPauseOutline},
        {{348, 54}, kPauseOutline}, {{346, 45}, kWhite},        {{349, 45}, kBackground},
    };
    for (const Probe& probe : probes)
        EXPECT_EQ(PixelAt(image, probe.at.x(), probe.at.y()), probe.colour)
            << probe.at.x() << "," << probe.at.y();
}

TEST_F(PlayerDisplayPaint, HourglassIsAWhiteOutline) {
    display.SetType(2);
    const QImage image = Render(display);
    // The corners and middles of the top and bottom edges, then the waist, where the sides meet at
    // x 342.
    for (QPoint white : {QPoint(337, 37), QPoint(347, 37), QPoint(342, 37), QPoint(337, 53),
                         QPoint(347, 53), QPoint(342, 53), QPoint(342, 45)})
        EXPECT_EQ(PixelAt(image, white.x(), white.y()), kWhite) << white.x() << "," << white.y();
    // Points beside the waist, inside both halves and just beyond the edges, so a filled shape or
    // one a row too tall fails.
    for (QPoint clear : {QPoint(338, 45), QPoint(346, 45), QPoint(342, 40), QPoint(342, 50),
                         QPoint(342, 36), QPoint(342, 54)})
        EXPECT_EQ(PixelAt(image, clear.x(), clear.y()), kBackground)
            << clear.x() << "," << clear.y();
}

TEST_F(PlayerDisplayPaint, PlayGlyphSitsAtItsCorner) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.path() + '/';
    // LoadImages needs the whole set of files, so the others are written as transparent images
    // that leave no trace in the rendering.
    for (const char* name : {"btnclick.png", "btnnormal.png", "btnover.png", "display.png"})
        WriteSolidPng(path, name, QSize(4, 4), Qt::transparent);
    // A 5 x 6 glyph with its corner at (333, 37) covers x 333 to 337 and y 37 to 42; the probes
    // below take opposite corners and their outside neighbours.
    WriteSolidPng(path, "play.png", QSize(5, 6), QColor(0, 255, 0));
    display.LoadImages(path);
    display.SetType(0);
    const QImage image = Render(display);
    EXPECT_EQ(PixelAt(image, 333, 37), QColor(0, 255, 0));
    EXPECT_EQ(PixelAt(image, 337, 42), QColor(0, 255, 0));
    EXPECT_EQ(PixelAt(image, 332, 37), kBackground);
    EXPECT_EQ(PixelAt(image, 333, 36), kBackground);
    EXPECT_EQ(PixelAt(image, 338, 42), kBackground);
    EXPECT_EQ(PixelAt(image, 337, 43), kBackground);
}

// Everything outside the buttons' strip area and the bar is background.
::testing::AssertionResult OnlyStripAndBar(const QImage& image, int strip_right) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // The strip starts at x 100 and button top 3 and is 82 rows high, so its last row is
            // 84. strip_right is exclusive.
            const bool in_strip = x >= 100 && x < strip_right && y >= 3 && y < 3 + 82;
            const bool in_bar = y >= 90 && y <= 94 && x >= 13 && x <= 656;
            if (!in_strip && !in_bar && PixelAt(image, x, y) != kBackground)
                return ::testing::AssertionFailure() << "pixel (" << x << "," << y << ")";
        }
    return ::testing::AssertionSuccess();
}

class TypesWithoutIndicator : public PlayerDisplayPaint,
                              public ::testing::WithParamInterface<int> {};

TEST_P(TypesWithoutIndicator, ShowOnlyBackgroundBarAndButtons) {
    // Rendered before duration and position are set, so the final comparison shows that neither
    // leaves text behind for a type without an indicator.
    const QImage reference = [&] {
        display.SetType(-1);
        return Render(display);
    }();
    display.SetType(GetParam());
    display.SetDuration(3725);
    display.SetPlayPos(1200);
    const QImage image = Render(display);
    // Read from the artwork itself, so a strip of another width does not break the test.
    const int strip_right = 100 + QImage(DisplayImageFolder() + "btnnormal.png").width();
    EXPECT_TRUE(OnlyStripAndBar(image, strip_right));
    // The played part of the bar is the only change the position makes.
    display.SetPlayPos(0);
    EXPECT_EQ(Render(display), reference);
}

INSTANTIATE_TEST_SUITE_P(Values, TypesWithoutIndicator, ::testing::Values(-1, 3, 4, -2, 1000));

TEST_F(PlayerDisplayPaint, IndicatorTypesDrawGlyphAndTexts) {
    for (int type : {0, 1, 2}) {
        display.SetType(type);
        display.SetDuration(3725);
        display.SetPlayPos(75);
        const QImage image = Render(display);
        // Here the helper must fail: glyph and texts lie to the right of x 320 and count as stray
        // pixels.
        EXPECT_FALSE(OnlyStripAndBar(image, 320)) << "type " << type;
        bool glyph = false;
        // This box ends at x 349, before the playing time starts at 356, so only the glyph can
        // colour it.
        for (int y = 37; y < 55; ++y)
            for (int x = 336; x < 350; ++x)
                glyph |= PixelAt(image, x, y) != kBackground;
        EXPECT_TRUE(glyph) << "type " << type;
    }
}

// The rightmost column holding a painted pixel in rows [top, bottom), or -1.
int RightmostPainted(const QImage& image, int left, int top, int bottom) {
    // Dividing by the pixel ratio gives client columns, as PixelAt expects. The scan runs from the
    // right, so its first hit is the answer.
    for (int x = image.width() / qRound(image.devicePixelRatio()) - 1; x >= left; --x)
        for (int y = top; y < bottom; ++y)
            if (PixelAt(image, x, y) != kBackground)
                return x;
    return -1;
}

TEST_F(PlayerDisplayPaint, DurationTextEndsFifteenPixelsBeforeTheRightEdge) {
    for (int width : {673, 500, 900}) {
        for (int duration_s : {0, 3725, 90000}) {
            display.resize(width, 110);
            display.SetType(0);
            display.SetDuration(duration_s);
            // The scan stops at x 420. If no duration text is painted there, the result is -1 and
            // the lower bound below fails.
            const int right = RightmostPainted(Render(display), 420, 38, 60);
            // The text's advance ends at width - 15; its last digit's ink ends a pixel or two
            // before that.
            EXPECT_LE(right, width - 16) << width << " " << duration_s;
            // At width 673 the last ink must fall between x 654 and 657, whatever the length of
            // the text.
            EXPECT_GE(right, width - 19) << width << " " << duration_s;
        }
    }
}

// Draws `text` as the strip draws its playing time, independently of the display's code.
QImage ReferencePlayingTime(const QString& text, QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(kBackground);
    QPainter painter(&image);
    QFont font("Arial");
    font.setPixelSize(100);
    const QFontMetricsF reference(font);
    // Scales the font so that ascent plus descent comes to 22 pixels: if they add up to 115 at
    // size 100, the size becomes 2200 / 115, rounded to 19.
    font.setPixelSize(qRound(22 * 100 / (reference.ascent() + reference.descent())));
    painter.setFont(font);
    painter.setPen(kWhite);
    // drawText takes the baseline, so adding the ascent puts the top of the text at y 35.
    painter.drawText(QPointF(356, 35 + QFontMetricsF(font).ascent()), text);
    return image;
}

TEST_F(PlayerDisplayPaint, PlayingTimeShowsElapsedOrRemaining) {
    struct Case {
        int show_type;
        int duration_s;
        int play_pos_s;
        QString text;
    };
    // Remaining time is 3600 - 75 = 3525 seconds, or 58:45 with a minus sign. Ten seconds past the
    // end reads -0:10, and 3725 seconds elapsed splits into 1 hour, 2 minutes and 5 seconds.
    const Case cases[] = {{1, 3600, 75, "-58:45"},
                          {0, 3600, 75, "1:15"},
                          {2, 3600, 3610, "-0:10"},
                          {0, 0, 3725, "1:02:05"}};
    for (const Case& c : cases) {
        display.SetType(1);
        display.SetPlayPosShowType(c.show_type);
        display.SetDuration(c.duration_s);
        display.SetPlayPos(c.play_pos_s);
        // The reference holds only the playing time, so the compared area starts right of the
        // pause bars, which end at x 348.
        const QRect time_area(352, 30, 120, 32);
        const QImage expected = ReferencePlayingTime(c.text, display.size()).copy(time_area);
        // Both images need the same pixel format for the equality check to compare like with like.
        const QImage actual = Render(display).convertToFormat(expected.format()).copy(time_area);
        EXPECT_EQ(actual, expected) << c.text.toStdString();
    }
}

// Strips of one colour each make every slice's look and clipping visible.
class StripSlices : public PlayerDisplayPaint {
protected:
    void SetUp() override {
        // The base must run first: it configures the geometry and loads the real artwork, which
        // the one-colour set then replaces.
        PlayerDisplayPaint::SetUp();
        ASSERT_TRUE(folder.isValid());
        path = folder.path() + '/';
        // 214 x 82 pixels from origin (100, 3) covers x 100 to 313 and y 3 to 84, the limits the
        // tests below probe.
        WriteSolidPng(path, "btnclick.png", QSize(214, 82), kPressed);
        WriteSolidPng(path, "btnnormal.png", QSize(214, 82), kNormal);
        WriteSolidPng(path, "btnover.png", QSize(214, 82), kHover);
        WriteSolidPng(path, "display.png", QSize(8, 8), Qt::black);
        WriteSolidPng(path, "play.png", QSize(4, 4), Qt::white);
        display.LoadImages(path);
    }
    const QColor kPressed{0, 0, 255};
    const QColor kNormal{255, 0, 0};
    const QColor kHover{0, 255, 0};
    QTemporaryDir folder;
    QString path;
};

TEST_F(StripSlices, EachEntryShowsItsSliceInTheLookOfItsState) {
    struct Case {
        std::array<int, 4> states;
        std::array<QColor, 4> looks;
    };
    const QColor n = kNormal, h = kHover, p = kPressed;
    // State 0 shows the normal strip, 2 the pressed one, and 1 and 3 both the hover one. Between
    // them the rows give each pair of neighbours different looks at least once, so a border
    // shifted by a pixel shows up.
    const Case cases[] = {
        {{0, 0, 0, 0}, {n, n, n, n}},
        {{2, 0, 1, 3}, {p, n, h, h}},
        {{1, 2, 3, 0}, {h, p, h, n}},
        {{3, 3, 2, 2}, {h, h, p, p}},
    };
    // Slices in client pixels: 100..151, 152..223, 224..267, 268..313.
    const int starts[] = {100, 152, 224, 268};
    // Ends are inclusive. The slices are 52, 72, 44 and 46 pixels wide, 214 together.
    const int ends[] = {151, 223, 267, 313};
    for (const Case& c : cases) {
        for (int j = 0; j < 4; ++j)
            DisplayButtons[static_cast<std::size_t>(j)].State =
                c.states[static_cast<std::size_t>(j)];
        const QImage image = Render(display);
        for (int j = 0; j < 4; ++j) {
            const QColor look = c.looks[static_cast<std::size_t>(j)];
            for (int x : {starts[j], ends[j]})
                for (int y : {3, 40, 84})
                    EXPECT_EQ(PixelAt(image, x, y), look)
                        << "entry " << j << " at " << x << "," << y;
        }
        EXPECT_EQ(PixelAt(image, 99, 40), kBackground);
        EXPECT_EQ(PixelAt(image, 314, 40), kBackground);
        EXPECT_EQ(PixelAt(image, 150, 2), kBackground);
        EXPECT_EQ(PixelAt(image, 150, 85), kBackground);
    }
}

TEST_F(StripSlices, StripOriginFollowsTheButtonTop) {
    // Only the top moves: 82 rows from y 10 end at y 91, while x stays at 100.
    display.SetButtonTop(10);
    const QImage image = Render(display);
    EXPECT_EQ(display.StripOrigin(), QPoint(100, 10));
    EXPECT_EQ(PixelAt(image, 120, 9), kBackground);
    EXPECT_EQ(PixelAt(image, 120, 10), kNormal);
    EXPECT_EQ(PixelAt(image, 120, 91), kNormal);
    EXPECT_EQ(PixelAt(image, 120, 92), kBackground);
}

TEST_F(StripSlices, LastSliceReachesTheNormalStripsWidth) {
    // A narrower hover strip still shows in a slice cut to the normal strip's width.
    WriteSolidPng(path, "btnover.png", QSize(300, 82), kHover);
    display.LoadImages(path);
    DisplayButtons[3].State = 1;
    const QImage image = Render(display);
    EXPECT_EQ(PixelAt(image, 313, 40), kHover);
    // The hover strip's own 300 pixels would reach x 399, but the slice stops at 100 + 214 - 1 =
    // 313.
    EXPECT_EQ(PixelAt(image, 314, 40), kBackground);
}

TEST_F(StripSlices, DoubleResolutionTwinIsUsedOnDenseDevicesOnly) {
    // Exactly twice 214 x 82, in a colour of its own so that its use can be seen.
    WriteSolidPng(path, "btnnormal@2x.png", QSize(428, 164), QColor(255, 255, 0));
    display.LoadImages(path);
    EXPECT_EQ(PixelAt(Render(display, 1.0), 200, 40), kNormal);
    const QImage dense = Render(display, 2.0);
    EXPECT_EQ(PixelAt(dense, 200, 40), QColor(255, 255, 0));
    // Probes are in client pixels, so the twin must cover the same area as the plain strip and end
    // at the same edges.
    EXPECT_EQ(PixelAt(dense, 313, 84), QColor(255, 255, 0));
    EXPECT_EQ(PixelAt(dense, 314, 84), kBackground);
    EXPECT_EQ(PixelAt(dense, 313, 85), kBackground);
}

TEST_F(StripSlices, TwinOfTheWrongSizeIsIgnored) {
    // 400 is not twice 214, so the plain strip is used even at pixel ratio 2.
    WriteSolidPng(path, "btnnormal@2x.png", QSize(400, 164), QColor(255, 255, 0));
    display.LoadImages(path);
    EXPECT_EQ(PixelAt(Render(display, 2.0), 200, 40), kNormal);
}

TEST_F(StripSlices, FailedLoadKeepsEarlierImagesAndRequestsNoRepaint) {
    QTemporaryDir partial;
    ASSERT_TRUE(partial.isValid());
    const QString partial_path = partial.path() + '/';
    // The images load in the order click, normal, over. Two good files before the broken one show
    // what a load that fails midway leaves behind.
    WriteSolidPng(partial_path, "btnclick.png", QSize(214, 82), QColor(255, 0, 255));
    WriteSolidPng(partial_path, "btnnormal.png", QSize(214, 82), QColor(0, 255, 255));
    QFile broken(partial_path + "btnover.png");
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a png");
    broken.close();
    const int before = display.invalidations;
    try {
        display.LoadImages(partial_path);
        FAIL() << "no error for a broken image";
    } catch (const std::runtime_error& error) {
        // The message must name the broken file.
        EXPECT_NE(std::string(error.what()).find("btnover.png"), std::string::npos);
    }
    EXPECT_EQ(display.invalidations, before);
    // Entry 0 pressed, entry 1 normal and entry 2 hovered bring all three strips into one
    // rendering. The first two show the new colours, since those images were replaced before the
    // error.
    DisplayButtons[0].State = 2;
    DisplayButtons[2].State = 1;
    const QImage image = Render(display);
    EXPECT_EQ(PixelAt(image, 120, 40), QColor(255, 0, 255));
    EXPECT_EQ(PixelAt(image, 180, 40), QColor(0, 255, 255));
    EXPECT_EQ(PixelAt(image, 240, 40), kHover); // the hover strip stays as it was
}

TEST(PlayerDisplayWithoutImages, ShowsNoButtons) {
    // There is no fixture here, so the test guards the table itself, before the configuration
    // writes to it.
    ButtonTableGuard guard;
    TPlayerDisplay display;
    ConfigureLikeMainWindow(display);
    display.SetType(-1);
    // A pressed entry must not bring up a substitute when no strip is loaded.
    DisplayButtons[1].State = 2;
    const QImage image = Render(display);
    // Stops above the position bar, which is painted without images.
    for (int y = 0; y < 88; ++y)
        for (int x = 0; x < 673; ++x)
            ASSERT_EQ(PixelAt(image, x, y), kBackground) << x << "," << y;
}

TEST(PlayerDisplayWithoutImages, MissingFolderRaisesAnErrorNamingTheFile) {
    TPlayerDisplay display;
    EXPECT_THROW(
        {
            try {
                display.LoadImages("/nonexistent-folder/");
            } catch (const std::runtime_error& error) {
                EXPECT_NE(std::string(error.what()).find("/nonexistent-folder/btnclick.png"),
                          std::string::npos);
                // Rethrown so that EXPECT_THROW still sees the exception: the inner catch checks
                // the message, the macro the type.
                throw;
            }
        },
        std::runtime_error);
}

} // namespace
