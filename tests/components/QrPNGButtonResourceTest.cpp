// Faces read by integer identifier, and the error shown when they cannot be read.
#include "ButtonHarness.h"
#include "ResourceImages.h"

#include <QApplication>
#include <QMessageBox>
#include <QPainter>
#include <QTimer>
#include <climits>
#include <gtest/gtest.h>

using namespace button_test;

namespace {

const QString kError = QStringLiteral("Failed to load images from resource.");

class QrPNGButtonResource : public ::testing::Test {
protected:
    void SetUp() override {
        // The component faces are attached first, so each test can tell a face read from resources
        // from one that fell back to a component. The faces are declared before the button and
        // therefore outlive it.
        faces.AttachTo(button);
        button.resize(48, 48);
    }
    // Renders afresh on each call, so the result reflects the hover or pressed state set just
    // before.
    QColor FaceAt(QPoint point) { return PixelAt(Render(button), point.x(), point.y()); }
    SolidFaces faces;
    RecordingButton button;
};

// The centre of the folder face: opaque in both looks.
const QPoint kFolderPoint(30, 30);

// Blends the picture over the panel colour just as the button should, so partly transparent pixels
// compare equal. The temporary painter ends with its statement, before the pixel is read.
QColor FolderFaceOnPanel(Face face) {
    QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(kPanel);
    QPainter(&image).drawImage(0, 0, QImage(FacePath(face)));
    return image.pixelColor(kFolderPoint);
}

TEST_F(QrPNGButtonResource, LoadsNormalPressedAndHoverFaces) {
    button.SetLoadFromResource(kFolderOpenFacesId);
    EXPECT_TRUE(button.errors.isEmpty());
    EXPECT_EQ(button.LoadFromResource(), kFolderOpenFacesId);
    EXPECT_EQ(FaceAt(kFolderPoint), FolderFaceOnPanel(Face::FolderOpen));
    Move(button, QPoint(10, 10));
    EXPECT_EQ(FaceAt(kFolderPoint), FolderFaceOnPanel(Face::FolderOpenH));
    // Without this difference, the hover check above would pass even if the normal face were still
    // showing.
    EXPECT_NE(FolderFaceOnPanel(Face::FolderOpen), FolderFaceOnPanel(Face::FolderOpenH));
    Press(button, QPoint(10, 10));
    // The pressed look uses the same picture as the normal one, so leaving the hover picture is
    // what shows the change.
    EXPECT_EQ(FaceAt(kFolderPoint), FolderFaceOnPanel(Face::FolderOpen));
}

// The corner tells the two sources apart: the gear lets the panel through, while the component
// face is solid. Going back to zero must not report an error.
TEST_F(QrPNGButtonResource, ZeroReturnsToTheImageComponents) {
    button.SetLoadFromResource(kGearFacesId);
    EXPECT_EQ(FaceAt(QPoint(2, 2)), kPanel); // the gear's corner is transparent
    button.SetLoadFromResource(0);
    EXPECT_EQ(FaceAt(QPoint(2, 2)), kNormalFace);
    EXPECT_TRUE(button.errors.isEmpty());
}

struct FailureCase {
    const char* name;
    int id;
    std::array<bool, 3> loaded; // normal, pressed, hover
};

// An identifier n stands for three pictures: n normal, n + 1 pressed and n + 2 hover. With 101
// only 103 is missing, so hover fails; with 102 the pressed face needs 103 and hover 104, so both
// fail.
class ResourceFailures : public QrPNGButtonResource,
                         public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ResourceFailures, ShowTheMessageOnceAndKeepWhatLoaded) {
    const FailureCase& c = GetParam();
    button.SetLoadFromResource(c.id);
    EXPECT_EQ(button.errors, QStringList{kError});
    EXPECT_EQ(button.LoadFromResource(), c.id);
    // A face that did not load is empty yet still replaces its component: the panel shows.
    const QColor normal = FaceAt(kFolderPoint);
    // Comparing two booleans covers both outcomes: the panel shows exactly when the face did not
    // load. The loaded array runs normal, pressed, hover, while the test visits hover before
    // pressed, hence indexes 0, 2, 1.
    EXPECT_EQ(normal == kPanel, !c.loaded[0]);
    EXPECT_NE(normal, kNormalFace);
    Move(button, QPoint(10, 10));
    const QColor hover = FaceAt(kFolderPoint);
    EXPECT_EQ(hover == kPanel, !c.loaded[2]);
    EXPECT_NE(hover, kOverFace);
    Press(button, QPoint(10, 10));
    const QColor pressed = FaceAt(kFolderPoint);
    EXPECT_EQ(pressed == kPanel, !c.loaded[1]);
    EXPECT_NE(pressed, kClickFace);

    button.SetLoadFromResource(c.id); // the same value again does nothing
    EXPECT_EQ(button.errors.size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Identifiers, ResourceFailures,
                         ::testing::Values(FailureCase{"Unknown", 5000, {false, false, false}},
                                           FailureCase{"HoverMissing", 101, {true, true, false}},
                                           FailureCase{"PressedMissing", 102, {true, false, false}},
                                           FailureCase{"Negative", -7, {false, false, false}},
                                           FailureCase{
                                               "TopOfRange", INT_MAX, {false, false, false}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(QrPNGButtonResourceBox, ShowsAModalInformationBox) {
    TQrPNGButton button;
    QString shown;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool modal = false;
    // The timer has to be queued before the load, because the modal box blocks that call in its
    // own event loop. The callback runs inside that loop, copies what it needs while the box
    // exists, then closes it so that the call returns.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        shown = box->text();
        icon = box->icon();
        modal = box->isModal();
        box->accept();
    });
    button.SetLoadFromResource(4242);
    EXPECT_EQ(shown, kError);
    EXPECT_EQ(icon, QMessageBox::Information);
    EXPECT_TRUE(modal);
}

TEST(ResourceImagePaths, MapIdentifiersToResources) {
    EXPECT_EQ(ResourceImagePath(100), ":/rcdata/100");
    // The cast comes before the addition because INT_MAX + 2 would overflow an int. In 64 bits it
    // gives 2147483649, the hover picture of the highest identifier.
    EXPECT_EQ(ResourceImagePath(static_cast<qint64>(INT_MAX) + 2), ":/rcdata/2147483649");
    for (int id : {kFolderOpenFacesId, kGearFacesId})
        for (int j = 0; j < 3; ++j)
            EXPECT_FALSE(QImage(ResourceImagePath(id + j)).isNull()) << id + j;
}

} // namespace
