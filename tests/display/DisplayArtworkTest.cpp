// The generated strip images: one shared layout, buttons inside their slices, distinct looks.
#include "DisplayImageFolder.h"
#include "StripLayout.h"

#include <QImage>
#include <cmath>
#include <gtest/gtest.h>

namespace {

QImage Load(const char* name) {
    QImage image(DisplayImageFolder() + name);
    return image.convertToFormat(QImage::Format_ARGB32);
}

// The colour a strip pixel shows over the strip's background.
QColor OverPanel(const QImage& strip, QPoint point) {
    const QColor c = strip.pixelColor(point);
    const double a = c.alphaF();
    const auto mix = [a](double channel) { return qRound(channel * 255 * a + 64 * (1 - a)); };
    return QColor(mix(c.redF()), mix(c.greenF()), mix(c.blueF()));
}

double Distance(const QColor& a, const QColor& b) {
    return std::hypot(a.red() - b.red(), a.green() - b.green(), a.blue() - b.blue());
}

TEST(DisplayArtwork, StripsShareOneSizeAndTheirTwinsAreTwiceIt) {
    const QSize size = Load("btnnormal.png").size();
    ASSERT_FALSE(size.isEmpty());
    // The strip must end left of the state glyph at client x 326 and above the bar at y 88.
    EXPECT_LE(100 + size.width(), 326);
    EXPECT_LE(3 + size.height(), 88);
    for (const char* name : {"btnclick.png", "btnover.png"})
        EXPECT_EQ(Load(name).size(), size) << name;
    for (const char* name : {"btnnormal@2x.png", "btnclick@2x.png", "btnover@2x.png"})
        EXPECT_EQ(Load(name).size(), size * 2) << name;
    EXPECT_EQ(Load("play@2x.png").size(), Load("play.png").size() * 2);
    EXPECT_FALSE(Load("display.png").isNull());
}

TEST(DisplayArtwork, ButtonsStayInsideTheirSlicesAndCircles) {
    for (const char* name : {"btnnormal.png", "btnover.png", "btnclick.png"}) {
        const QImage strip = Load(name);
        for (int y = 0; y < strip.height(); ++y)
            for (int x = 0; x < strip.width(); ++x) {
                if (qAlpha(strip.pixel(x, y)) == 0)
                    continue;
                bool owned = false;
                for (std::size_t i = 0; i < art::kShownStripButtons.size(); ++i) {
                    const art::StripButton& b = art::kShownStripButtons[i];
                    const double d = std::hypot(x + 0.5 - b.centre_x, y + 0.5 - b.centre_y);
                    // Shadows may spread a little past the hit circle, never out of the slice.
                    owned |=
                        d <= b.hit_radius + 3 && x >= art::SliceLeft(i) && x < art::SliceRight(i);
                }
                ASSERT_TRUE(owned) << name << " paints (" << x << "," << y << ")";
            }
    }
}

TEST(DisplayArtwork, LooksAreClearlyDistinctOnThePanel) {
    const QImage normal = Load("btnnormal.png");
    const QImage hover = Load("btnover.png");
    const QImage pressed = Load("btnclick.png");
    for (const art::StripButton& b : art::kShownStripButtons) {
        const QPoint centre(b.centre_x, b.centre_y);
        // Sample the body between the icon and the rim.
        const QPoint body = centre + QPoint(0, b.hit_radius * 3 / 4);
        const QPoint rim = centre + QPoint(b.hit_radius - 2, 0);
        for (QPoint p : {body, rim}) {
            EXPECT_GT(Distance(OverPanel(normal, p), OverPanel(hover, p)), 20) << p.x();
            EXPECT_GT(Distance(OverPanel(normal, p), OverPanel(pressed, p)), 20) << p.x();
            EXPECT_GT(Distance(OverPanel(hover, p), OverPanel(pressed, p)), 20) << p.x();
        }
        // Every look stands out from the panel itself.
        for (const QImage* look : {&normal, &hover, &pressed})
            EXPECT_GT(Distance(OverPanel(*look, body), QColor(64, 64, 64)), 10) << b.centre_x;
    }
}

TEST(DisplayArtwork, PlayGlyphIsWhiteWithTransparentCorners) {
    const QImage glyph = Load("play.png");
    EXPECT_EQ(qAlpha(glyph.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(glyph.pixel(glyph.width() - 1, 0)), 0);
    EXPECT_EQ(glyph.pixelColor(8, 9), QColor(255, 255, 255));
}

} // namespace
