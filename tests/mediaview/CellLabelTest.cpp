// A cell's label: readable on bright and dark pictures, hidden unless asked for (and then the
// cell looks exactly as without it), the time of the picture shown, and a layout that keeps the
// time when the name does not fit, and the offset of a channel that has one.
#include "CellLabel.h"

#include "QtPrinters.h"
#include "VideoWidget.h"

#include <QPainter>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Widgets and pictures share this size, so a pixel of the picture lies at the same place in the
// shot and layouts computed for the whole cell apply to it directly.
constexpr QSize kCell(320, 240);

VideoPicturePtr SolidPicture(QRgb colour, double position_s) {
    auto picture = std::make_shared<VideoPicture>();
    picture->image = QImage(kCell, QImage::Format_RGB32);
    picture->image.fill(colour);
    picture->position_s = position_s;
    // Equal to the image's own size, so the picture counts as already made for this cell.
    picture->fitted_to = kCell;
    return picture;
}

QImage Shot(VideoWidget& widget) {
    // grab() renders the widget without a window on the screen. The fixed format lets shots be
    // compared with == against images the tests paint themselves.
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Relative luminance, as contrast ratios for reading are defined on.
double Luminance(QRgb pixel) {
    // Undoes the sRGB curve of one channel: linear near black, a power above. The weights below
    // add up to 1, so black gives 0 and white gives 1.
    const auto linear = [](int channel) {
        const double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(qRed(pixel)) + 0.7152 * linear(qGreen(pixel)) +
           0.0722 * linear(qBlue(pixel));
}

double Contrast(QRgb a, QRgb b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    // The brighter one goes on top, so the order of the arguments does not matter. Equal colours
    // give 1, white on black 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The pixels that differ between two shots.
QRect Changed(const QImage& a, const QImage& b) {
    // Starts as a null rectangle, which uniting leaves out, so the result is the bounding box of
    // the differences and stays empty for equal shots. Both images must have the same size, as
    // only the first one's bounds are walked.
    QRect changed;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                changed |= QRect(x, y, 1, 1);
    return changed;
}

// A label apart from any widget, set up like the one inside it, from which the tests learn where
// the plate, text and mark must lie or paint what the cell should show.
CellLabel Label(const QString& name, bool audible) {
    CellLabel label;
    label.setName(name);
    label.setAudible(audible);
    return label;
}

} // namespace

TEST(CellLabel, ReadsOnBrightAndOnDarkPictures) {
    for (const QRgb colour :
         {qRgb(255, 255, 255), qRgb(0, 0, 0), qRgb(128, 128, 128), qRgb(255, 255, 0)}) {
        VideoWidget widget;
        widget.resize(kCell);
        widget.presentPicture(SolidPicture(colour, 723.04));
        widget.setLabel("cam1");
        widget.setAudible(true);
        widget.setLabelsShown(true);
        const QImage shot = Shot(widget);
        // Must match the widget's name, audible state and time, or the rectangles would not be
        // those painted. 723.04 s is 12 minutes and 3.04 seconds.
        const CellLabel::Layout layout = Label("cam1", true).layout(QRect({}, kCell), 723.04);
        // Stops the test here, since the pixel positions below mean nothing without a plate.
        ASSERT_FALSE(layout.plate.isEmpty());
        // The plate's own shade, beside the text, is dark whatever lies under it.
        const QRgb plate = shot.pixel(layout.plate.topLeft() + QPoint(1, 1));
        EXPECT_LT(Luminance(plate), 0.1) << qRed(colour) << "," << qBlue(colour);
        // Counts only pixels brighter than the plate: with the plate below 0.1, even black reaches
        // at most 0.15 / 0.05 = 3. Text passes 4.5 on such a plate from a luminance of about 0.63
        // at the latest.
        int readable = 0;
        for (const QRect& part : {layout.text, layout.speaker})
            for (int y = part.top(); y <= part.bottom(); ++y)
                for (int x = part.left(); x <= part.right(); ++x)
                    readable += Contrast(shot.pixel(x, y), plate) >= 4.5 ? 1 : 0;
        // "cam1  0:12:03.040" and the mark leave well over this many pixels of full contrast.
        EXPECT_GT(readable, 150) << qRed(colour) << "," << qBlue(colour);
        // Everything else is the picture, untouched.
        EXPECT_EQ(shot.pixel(kCell.width() - 2, 1), colour);
        // right() is the plate's last column, so this reads the second pixel beyond it.
        EXPECT_EQ(shot.pixel(layout.plate.right() + 2, layout.plate.center().y()), colour);
    }
}

TEST(CellLabel, HiddenUnlessShownAndThenTheCellIsAsWithoutIt) {
    VideoWidget plain;
    plain.resize(kCell);
    plain.presentPicture(SolidPicture(qRgb(30, 90, 200), 61.5));
    // The reference: a cell that was never given a name or an audible state.
    const QImage without = Shot(plain);

    VideoWidget widget;
    widget.resize(kCell);
    const VideoPicturePtr picture = SolidPicture(qRgb(30, 90, 200), 61.5);
    // A deep copy, so painting into the picture's own pixels would show up as a difference below.
    const QImage decoded = picture->image.copy();
    widget.presentPicture(picture);
    widget.setLabel("cam1");
    widget.setAudible(true);
    EXPECT_FALSE(widget.labelsShown());
    EXPECT_EQ(Shot(widget), without) << "a label nobody asked for shows";

    widget.setLabelsShown(true);
    const QImage with = Shot(widget);
    const CellLabel::Layout layout = Label("cam1", true).layout(QRect({}, kCell), 61.5);
    // One box around all differences, so a single stray pixel outside the plate makes the
    // containment check fail.
    const QRect changed = Changed(with, without);
    EXPECT_FALSE(changed.isEmpty());
    EXPECT_TRUE(layout.plate.contains(changed)) << "the label reaches beyond its plate";
    // Painted on the screen only: the picture that snapshots are made of stays as decoded.
    EXPECT_EQ(widget.picture()->image, decoded);

    widget.setLabelsShown(false);
    EXPECT_EQ(Shot(widget), without);
}

TEST(CellLabel, ShowsTheTimeOfThePictureShown) {
    const QRgb colour = qRgb(60, 60, 60);
    // The last position is half a millisecond short of an hour, where rounding to milliseconds may
    // carry into every field of the time.
    for (const double position_s : {0.0, 1.0, 3599.9995}) {
        VideoWidget widget;
        widget.resize(kCell);
        widget.presentPicture(SolidPicture(colour, position_s));
        widget.setLabel("cam1");
        widget.setLabelsShown(true);

        QImage expected(kCell, QImage::Format_RGB32);
        expected.fill(colour);
        QPainter painter(&expected);
        Label("cam1", false).paint(painter, QRect({}, kCell), position_s);
        // Ends the painting before the image is read for the comparison.
        painter.end();
        EXPECT_EQ(Shot(widget), expected) << position_s;
    }
    // Without a picture the cell is black and its label gives the name alone.
    VideoWidget empty;
    empty.resize(kCell);
    empty.setLabel("cam1");
    empty.setLabelsShown(true);
    // Compares with a label painted without a time, so a leftover such as a zero time would be
    // noticed.
    QImage expected(kCell, QImage::Format_RGB32);
    expected.fill(Qt::black);
    QPainter painter(&expected);
    Label("cam1", false).paint(painter, QRect({}, kCell), std::nullopt);
    painter.end();
    EXPECT_EQ(Shot(empty), expected);
}

TEST(CellLabel, TheAudibleCellCarriesASpeakerMark) {
    VideoWidget widget;
    widget.resize(kCell);
    widget.presentPicture(SolidPicture(qRgb(200, 200, 200), 5.0));
    widget.setLabel("cam1");
    widget.setLabelsShown(true);
    // The label is already showing here, so what changes next comes from the audible state alone.
    const QImage silent = Shot(widget);
    widget.setAudible(true);
    const QImage audible = Shot(widget);
    const CellLabel::Layout layout = Label("cam1", true).layout(QRect({}, kCell), 5.0);
    EXPECT_TRUE(Label("cam1", false).layout(QRect({}, kCell), 5.0).speaker.isEmpty());
    ASSERT_FALSE(layout.speaker.isEmpty());
    // Asks only for an overlap, as making room for the mark may change more of the label than the
    // mark's own rectangle.
    EXPECT_TRUE(Changed(silent, audible).intersects(layout.speaker));
    widget.setAudible(false);
    // Turning it off must also restore whatever moved to make room.
    EXPECT_EQ(Shot(widget), silent);
}

// Wide cells must give the exact text. In narrow ones the cut depends on the font's widths, so
// only the rules are checked: the time stays whole, the name is shortened, and the plate stays
// inside the cell.
TEST(CellLabel, LayoutKeepsTheTimeAndGivesWayWithTheName) {
    const QString long_name = "Entrance hall, north-east corner";
    const struct {
        QSize cell;
        QString name;
        std::optional<double> time_s;
        bool audible;
        QString shown; // empty: only checked to end with the time
    } cases[] = {
        {{320, 240}, "cam1", 723.04, false, "cam1  0:12:03.040"},
        {{320, 240}, "cam1", 723.04, true, "cam1  0:12:03.040"},
        {{320, 240}, "", 723.04, false, "0:12:03.040"},
        {{320, 240}, "cam1", std::nullopt, false, "cam1"},
        {{1920, 1080}, long_name, 36000.0, true, long_name + "  10:00:00.000"},
        {{130, 90}, long_name, 723.04, true, ""},
        {{84, 69}, long_name, 723.04, false, ""},
    };
    for (const auto& c : cases) {
        // Away from the origin, so a layout that ignores the cell's position fails.
        const QRect cell(QPoint(10, 20), c.cell);
        const CellLabel::Layout layout = Label(c.name, c.audible).layout(cell, c.time_s);
        if (c.shown.isEmpty()) {
            EXPECT_TRUE(layout.shown.endsWith("0:12:03.040")) << layout.shown.toStdString();
            // The name may be cut at its end, reduced to an ellipsis, or dropped with its two
            // separating spaces left over.
            EXPECT_TRUE(layout.shown.startsWith(long_name.left(1)) ||
                        layout.shown.startsWith(QChar(0x2026)) || layout.shown == "  0:12:03.040")
                << layout.shown.toStdString();
            // The full text would have 32 + 2 + 11 = 45 characters; fewer than 32 means at most 18
            // are left of the name.
            EXPECT_LT(layout.shown.size(), long_name.size());
        } else {
            EXPECT_EQ(layout.shown, c.shown);
        }
        EXPECT_TRUE(cell.contains(layout.plate)) << c.cell.width() << "x" << c.cell.height();
        EXPECT_EQ(layout.plate.left(), cell.left() + 3);
        // bottom() is the last row inside: a cell 240 high from y = 20 ends at 259, so its plate
        // ends at 256.
        EXPECT_EQ(layout.plate.bottom(), cell.bottom() - 3);
        EXPECT_TRUE(layout.plate.contains(layout.text));
        // The mark is kept even where the name has to give way.
        EXPECT_EQ(layout.speaker.isEmpty(), !c.audible);
        // A sixth of the cell, 40 for a height of 240, but never held below 22, which governs
        // cells lower than 132.
        EXPECT_LE(layout.plate.height(), std::max(c.cell.height() / 6, 22));
    }
    // A cell too small for a line of text carries no label.
    EXPECT_TRUE(Label("cam1", true).layout(QRect(0, 0, 20, 10), 1.0).plate.isEmpty());
}

// The offset is signed, has three decimals and stands between name and time. The dot appears only
// after a name, and a zero offset adds nothing. The time is not shifted by it: 723.04 s reads
// 0:12:03.040 with or without an offset.
TEST(CellLabel, AnOffsetChannelCarriesItsOffsetBesideItsName) {
    const QString long_name = "Entrance hall, north-east corner";
    const QString dot = QStringLiteral(" \u00b7 ");
    const struct {
        QSize cell;
        QString name;
        double offset_s;
        std::optional<double> time_s;
        QString shown; // empty: only checked to end with the offset and the time
    } cases[] = {
        {{320, 240}, "cam2", 0.48, 723.04, "cam2" + dot + "+0.480 s  0:12:03.040"},
        {{320, 240}, "cam2", -1.2, 723.04, "cam2" + dot + "-1.200 s  0:12:03.040"},
        {{320, 240}, "cam2", 0.48, std::nullopt, "cam2" + dot + "+0.480 s"},
        {{320, 240}, "", 3.04, 723.04, "+3.040 s  0:12:03.040"},
        {{320, 240}, "cam2", 0.0, 723.04, "cam2  0:12:03.040"},
        {{200, 150}, long_name, 0.48, 723.04, ""},
    };
    for (const auto& c : cases) {
        CellLabel label = Label(c.name, false);
        label.setOffset(c.offset_s);
        const CellLabel::Layout layout = label.layout(QRect({}, c.cell), c.time_s);
        if (c.shown.isEmpty()) {
            EXPECT_TRUE(layout.shown.endsWith("+0.480 s  0:12:03.040"))
                << layout.shown.toStdString();
            // In full this would be 32 + 3 + 8 + 2 + 11 = 56 characters; staying below 52 shows
            // that the name gave up at least five while offset and time remained.
            EXPECT_LT(layout.shown.size(), long_name.size() + 20);
        } else {
            EXPECT_EQ(layout.shown, c.shown);
        }
    }
    // The widget paints the label with its offset.
    VideoWidget widget;
    widget.resize(kCell);
    widget.presentPicture(SolidPicture(qRgb(60, 60, 60), 2.0));
    widget.setLabel("cam2");
    widget.setLabelOffset(0.48);
    widget.setLabelsShown(true);
    QImage expected(kCell, QImage::Format_RGB32);
    expected.fill(qRgb(60, 60, 60));
    QPainter painter(&expected);
    CellLabel label = Label("cam2", false);
    label.setOffset(0.48);
    // Takes the picture's own 2.0 s, so a widget that added the offset to the time would differ.
    label.paint(painter, QRect({}, kCell), 2.0);
    painter.end();
    EXPECT_EQ(Shot(widget), expected);
}

// The mark leads the text whether or not there is a time, and clearing it on the same label brings
// back the plain text, so no earlier layout may linger.
TEST(CellLabel, TheCellFramesAreCountedInHasAHashBeforeItsName) {
    CellLabel label = Label("cam1", false);
    label.setCounted(true);
    EXPECT_EQ(label.layout(QRect(0, 0, 320, 240), 723.04).shown, "# cam1  0:12:03.040");
    EXPECT_EQ(label.layout(QRect(0, 0, 320, 240), std::nullopt).shown, "# cam1");
    label.setCounted(false);
    EXPECT_EQ(label.layout(QRect(0, 0, 320, 240), 723.04).shown, "cam1  0:12:03.040");
}
