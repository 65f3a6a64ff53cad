// The PNG holder and the built-in faces it carries.
#include "ResourceImages.h"
#include "TPNGComponent.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

TEST(PNGComponent, StartsEmptyAndCopiesWhatItIsGiven) {
    TPNGComponent component;
    EXPECT_TRUE(component.Image().isNull());
    EXPECT_TRUE(component.Data().isEmpty());
    QImage source(4, 3, QImage::Format_ARGB32);
    source.fill(QColor(10, 20, 30, 128));
    // The source is repainted after the handover; the component must still show what it was given,
    // half transparency included.
    component.SetImage(source);
    source.fill(Qt::red);
    EXPECT_EQ(component.Image().size(), QSize(4, 3));
    EXPECT_EQ(component.Image().pixelColor(1, 1).alpha(), 128);
    EXPECT_NE(component.Image().pixelColor(1, 1).red(), 255);
}

TEST(PNGComponent, DataIsACompletePngThatRoundTrips) {
    TPNGComponent component;
    QImage source(5, 5, QImage::Format_ARGB32);
    source.fill(QColor(200, 100, 50, 255));
    // One fully transparent pixel among opaque ones makes the round trip fail if alpha is lost.
    source.setPixelColor(0, 0, QColor(0, 0, 0, 0));
    component.SetImage(source);
    const QByteArray png = component.Data();
    // These are the eight signature bytes that open every PNG file.
    EXPECT_TRUE(png.startsWith("\x89PNG\r\n\x1a\n"));
    TPNGComponent copy;
    ASSERT_TRUE(copy.SetData(png));
    EXPECT_EQ(copy.Image(), component.Image());
}

TEST(PNGComponent, RejectsWhatIsNotAPngAndKeepsItsImage) {
    // Starts from a real face, so that a failed load that cleared or replaced the image would be
    // noticed. The three attempts cover other data, no data and a missing resource.
    TPNGComponent component(FacePath(Face::Gear), nullptr);
    const QImage before = component.Image();
    EXPECT_FALSE(component.SetData("GIF89a not really"));
    EXPECT_FALSE(component.SetData(QByteArray()));
    EXPECT_FALSE(component.LoadFromFile(":/no/such/image.png"));
    EXPECT_EQ(component.Image(), before);
}

TEST(BuiltInFaces, HaveTheirSizesAndAlpha) {
    const std::pair<Face, int> faces[] = {
        {Face::FolderOpen, 48}, {Face::FolderOpenH, 48}, {Face::Gear, 24}, {Face::GearH, 24}};
    for (const auto& [face, side] : faces) {
        TPNGComponent component(FacePath(face), nullptr);
        const QImage& image = component.Image();
        // Stops before the pixel checks, whose positions depend on the size.
        ASSERT_EQ(image.size(), QSize(side, side)) << FacePath(face).toStdString();
        EXPECT_TRUE(image.hasAlphaChannel());
        EXPECT_EQ(image.pixelColor(side - 1, side - 1).alpha(), 0); // transparent corner
        // Samples a point a little off the centre: (15, 15) for a side of 24 and (27, 27) for 48.
        EXPECT_EQ(image.pixelColor(side / 2 + 3, side / 2 + 3).alpha(), 255);
    }
}

// The same picture under both names would pass the size and alpha checks above; only this
// comparison catches it.
TEST(BuiltInFaces, HighlightedLooksDifferFromNormal) {
    EXPECT_NE(TPNGComponent(FacePath(Face::FolderOpen), nullptr).Image(),
              TPNGComponent(FacePath(Face::FolderOpenH), nullptr).Image());
    EXPECT_NE(TPNGComponent(FacePath(Face::Gear), nullptr).Image(),
              TPNGComponent(FacePath(Face::GearH), nullptr).Image());
}

} // namespace
