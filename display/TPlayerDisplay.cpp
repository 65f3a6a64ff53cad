/*
 * Paints a transport strip (state glyph, times, dotted position bar, image buttons) and turns
 * mouse input on it into signals. Setters store a value and request a repaint, which paintEvent
 * serves from the stored fields. The mouse handlers move buttons through the states in the shared
 * DisplayButtons table, and the next paint picks each look from there. Painting also records the
 * strip origin used for hit-testing, so a moved strip answers the mouse at its new place once
 * painted. A press on the bar is reported in seconds; the play position changes when SetPlayPos is
 * called.
 */
#include "TPlayerDisplay.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <mutex>
#include <stdexcept>

// Entries must run from left to right, because PaintButtons ends a button's slice where the next
// one begins. The loops cover the first button_count_ entries.
std::array<DisplayButton, kDisplayButtonEntries> DisplayButtons = {{
    {{42, 56}, 16, 3, 0, 0, 0},
    {{93, 56}, 24, 8, 0, 1, 1},
    {{142, 56}, 16, 3, 0, 2, 2},
    {{180, 56}, 16, 3, 0, 3, 3},
    {{216, 56}, 16, 3, 0, 4, -1},
}};

namespace {

const QColor kBackground(64, 64, 64);
const QColor kPauseOutline(80, 80, 80);
const QColor kForeground(255, 255, 255);
const QColor kUnplayedDot(120, 108, 86);
const QColor kMarkTick(255, 176, 32);
const QColor kRange(96, 200, 255);

constexpr int kBarMargins = 26;
// Both limits belong to the band that takes presses and hover, so it is 12 rows high and reaches a
// little beyond the dots at y 90 to 94.
constexpr int kBarBandTop = 88;
constexpr int kBarBandBottom = 99;
constexpr int kClipHeight = 120;
constexpr int kDurationRightGap = 15;

// The strip's texts are laid out for Arial; Liberation Sans has the same metrics where
// Arial itself is not installed.
void SubstituteArial() {
    // Font substitutions are process-wide, so one registration serves all displays.
    static std::once_flag once;
    std::call_once(once, [] { QFont::insertSubstitution("Arial", "Liberation Sans"); });
}

// Arial sized by its character cell height (ascent plus descent), as the layout measures it.
QFont ArialByCellHeight(int cell_height_px, bool bold) {
    // setPixelSize sets the em size, not the cell height, so the regular font is measured at a
    // reference size and scaled. If the cell measured 110 at 100 px, a wanted height of 22 would
    // give 22 * 100 / 110 = 20 px. The lower bound of 1 keeps the size valid for Qt.
    constexpr int kReferencePx = 100;
    QFont font("Arial");
    font.setPixelSize(kReferencePx);
    const qreal reference_cell = QFontMetricsF(font).ascent() + QFontMetricsF(font).descent();
    font.setPixelSize(std::max(1, qRound(cell_height_px * kReferencePx / reference_cell)));
    font.setBold(bold);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

// Device pixels per logical pixel of the surface actually painted on (an off-screen target
// when the widget is rendered elsewhere).
qreal TargetPixelRatio(const QPainter& painter) {
    // Needs an active painter, since an inactive one has no paint engine.
    return painter.paintEngine()->paintDevice()->devicePixelRatioF();
}

// Draws text with the top of its character cell at (x, y).
void DrawTextAt(QPainter& painter, int x, int y, const QString& text) {
    // drawText takes the baseline, hence the added ascent.
    painter.drawText(QPointF(x, y + QFontMetricsF(painter.font()).ascent()), text);
}

} // namespace

QString FormatPlayTime(int seconds) {
    // Widened before taking the magnitude, because the smallest int has no positive counterpart in
    // 32 bits.
    const qint64 magnitude = std::abs(static_cast<qint64>(seconds));
    const qint64 hours = magnitude / 3600;
    const qint64 minutes = (magnitude % 3600) / 60;
    const qint64 secs = magnitude % 60;
    // 3725 gives "1:02:05" and 65 gives "1:05"; the leading field is not padded.
    if (hours > 0)
        return QStringLiteral("%1:%2:%3")
            .arg(hours)
            .arg(minutes, 2, 10, QChar('0'))
            .arg(secs, 2, 10, QChar('0'));
    return QStringLiteral("%1:%2").arg(minutes).arg(secs, 2, 10, QChar('0'));
}

// Any ratio above 1, such as 1.25, picks the twin when there is one. The reference points into
// this object and follows later reloads.
const QImage& TPlayerDisplay::StripImage::For(qreal device_pixel_ratio) const {
    return device_pixel_ratio > 1.0 && !doubled.isNull() ? doubled : normal;
}

TPlayerDisplay::TPlayerDisplay(QWidget* owner) : QWidget(owner) {
    SubstituteArial();
    // Every pixel is painted on each paint, so nothing needs erasing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, Qt sends moves only while a mouse button is held, and neither button hover
    // nor bar hover would work.
    setMouseTracking(true);
    resize(313, 103);
    SetVolumePos(kVolumeMax);
}

void TPlayerDisplay::Invalidate() {
    update();
}

// A request made under the lock is dropped, not remembered; EndUpdate makes up for it with one of
// its own.
void TPlayerDisplay::RepaintRequest() {
    if (!update_lock_)
        Invalidate();
}

// Takes effect at once, and also attaches the resize filter to the current parent.
void TPlayerDisplay::SetAlign(TAlign value) {
    align_ = value;
    FollowParent();
}

void TPlayerDisplay::SetRemoteName(const QString& value) {
    remote_name_ = value;
    RepaintRequest();
}

void TPlayerDisplay::SetRemoteTel(const QString& value) {
    remote_tel_ = value;
    RepaintRequest();
}

void TPlayerDisplay::SetDevice(const QString& value) {
    device_ = value;
    RepaintRequest();
}

void TPlayerDisplay::SetFrequency(const QString& value) {
    frequency_ = value;
    RepaintRequest();
}

void TPlayerDisplay::SetType(int value) {
    type_ = value;
    RepaintRequest();
}

void TPlayerDisplay::SetPlayPosShowType(int value) {
    play_pos_show_type_ = value;
    RepaintRequest();
}

void TPlayerDisplay::SetDuration(int seconds) {
    duration_s_ = seconds;
    RepaintRequest();
}

void TPlayerDisplay::SetPlayPos(int seconds) {
    play_pos_s_ = seconds;
    RepaintRequest();
}

// Out-of-range values are pulled to the nearest limit, so 130 becomes 100. This goes straight to
// Invalidate and is not held back by the update lock.
void TPlayerDisplay::SetVolumePos(int value) {
    volume_pos_ = std::clamp(value, 0, kVolumeMax);
    Invalidate();
}

// Times outside the recording are kept here and skipped while painting, so marks and duration may
// be set in either order.
void TPlayerDisplay::SetMarks(std::vector<double> marks_s) {
    marks_s_ = std::move(marks_s);
    RepaintRequest();
}

void TPlayerDisplay::SetRange(std::optional<double> in_s, std::optional<double> out_s) {
    range_in_s_ = in_s;
    range_out_s_ = out_s;
    RepaintRequest();
}

// Switches off the bar as a whole: it is then neither painted nor open to presses and hover.
void TPlayerDisplay::SetPositioner(bool value) {
    positioner_ = value;
    RepaintRequest();
}

// Decodes into a local first, so a failed load throws before the target image is touched.
void TPlayerDisplay::LoadImage(StripImage& image, const QString& path) {
    QImage loaded;
    if (!loaded.load(path, "PNG"))
        throw std::runtime_error(
            QStringLiteral("Cannot load the display image \"%1\".").arg(path).toStdString());
    image.normal = loaded.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // A sharper twin for high-density screens is optional and must match the layout exactly.
    const QString doubled_path = path.left(path.size() - 4) + QStringLiteral("@2x.png");
    QImage doubled;
    if (doubled.load(doubled_path, "PNG") && doubled.size() == loaded.size() * 2) {
        doubled = doubled.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // Makes Qt draw the twin at the logical size of the normal image, so the same coordinates
        // serve both.
        doubled.setDevicePixelRatio(2.0);
        image.doubled = doubled;
    } else {
        // Clears a twin left from an earlier load, which would otherwise be shown with the new
        // normal image.
        image.doubled = QImage();
    }
}

// When one load throws, the later images keep their previous content and no repaint is requested.
void TPlayerDisplay::LoadImages(const QString& folder) {
    LoadImage(pressed_strip_, folder + QStringLiteral("btnclick.png"));
    LoadImage(normal_strip_, folder + QStringLiteral("btnnormal.png"));
    LoadImage(hover_strip_, folder + QStringLiteral("btnover.png"));
    LoadImage(display_image_, folder + QStringLiteral("display.png"));
    LoadImage(play_glyph_, folder + QStringLiteral("play.png"));
    Invalidate();
}

void TPlayerDisplay::SetButton(int index, int x, int y, int radius, int margin, int alt_code,
                               int code) {
    // at() throws std::out_of_range outside 0..4; a negative index becomes a huge one and throws
    // too. The button's State is left as it is, and no repaint is requested.
    DisplayButton& entry = DisplayButtons.at(static_cast<std::size_t>(index));
    entry.Center = QPoint(x, y);
    entry.Radius = radius;
    entry.Margin = margin;
    entry.AltCode = alt_code;
    entry.Code = code;
}

void TPlayerDisplay::SetButtonTop(int value) {
    button_top_ = value;
    RepaintRequest();
}

void TPlayerDisplay::SetTextTop(int value) {
    text_top_ = value;
    RepaintRequest();
}

// The lock is a flag, not a counter: after nested calls the first EndUpdate releases it.
void TPlayerDisplay::BeginUpdate() {
    update_lock_ = true;
}

void TPlayerDisplay::EndUpdate() {
    update_lock_ = false;
    RepaintRequest();
}

// The comparison is strict, so the rim itself misses. With the origin at (100, 0), entry 0 has its
// centre at (142, 56) and radius 16: x 157 hits (225 < 256), x 158 does not. A radius of 0 can't
// be hit.
bool TPlayerDisplay::HitTest(const DisplayButton& entry, QPoint point) const {
    // Squared integer distances; 64 bits so that no table value can overflow them.
    const qint64 dx = qint64(entry.Center.x()) + strip_origin_.x() - point.x();
    const qint64 dy = qint64(entry.Center.y()) + strip_origin_.y() - point.y();
    return dx * dx + dy * dy < qint64(entry.Radius) * entry.Radius;
}

int TPlayerDisplay::EventCode(const DisplayButton& entry) const {
    return alt_numbering_ ? entry.AltCode : entry.Code;
}

// The event is not passed on to QWidget, which would ignore it. Accepted, it makes this widget the
// mouse grabber, so moves and the release arrive even from outside, as states 2 and 3 need.
void TPlayerDisplay::mousePressEvent(QMouseEvent* event) {
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    const QPoint point = event->position().toPoint();
    for (int i = 0; i < button_count_; ++i) {
        DisplayButton& entry = DisplayButtons[static_cast<std::size_t>(i)];
        if (HitTest(entry, point)) {
            entry.State = 2;
            RepaintRequest();
            emit OnButtonPress(this, EventCode(entry));
        }
    }
    if (positioner_ && (type_ == 0 || type_ == 1))
        PressPositionBar(point);
}

// Whole columns only: a width of 313 gives 287 / 3 = 95. Below 29 pixels the result is zero or
// negative, which callers must expect.
int TPlayerDisplay::BarColumns(int width) {
    return (width - kBarMargins) / kBarPitch;
}

std::optional<int> TPlayerDisplay::BarSeconds(int width, int x, int duration_s) {
    const int columns = BarColumns(width);
    // Without dot columns there is no bar to aim at.
    if (columns <= 0)
        return std::nullopt;
    // Measured over the dot columns, not the widget width, and clamped so that a press beside the
    // bar means its start or end. At width 326 there are 100 columns; x 163 gives 150 / 300 = 0.5,
    // and of 61 seconds that is 30, the fraction cut off.
    double fraction = (x - kBarLeft) / (static_cast<double>(kBarPitch) * columns);
    fraction = std::clamp(fraction, 0.0, 1.0);
    return static_cast<int>(duration_s * fraction);
}

void TPlayerDisplay::PressPositionBar(QPoint point) {
    if (point.y() < kBarBandTop || point.y() > kBarBandBottom)
        return;
    if (const std::optional<int> seconds = BarSeconds(width(), point.x(), duration_s_))
        emit OnMovePlayPos(this, *seconds);
}

// Repeats the conditions of mousePressEvent and PressPositionBar; they must change together, or
// hover would announce a place where a press does nothing.
std::optional<int> TPlayerDisplay::BarTarget(QPoint point) const {
    if (!positioner_ || !(type_ == 0 || type_ == 1) || point.y() < kBarBandTop ||
        point.y() > kBarBandBottom)
        return std::nullopt;
    return BarSeconds(width(), point.x(), duration_s_);
}

// Reports changes only, so moving within the same second stays silent. None is held as -1 because
// second 0 is a valid target.
void TPlayerDisplay::HoverPositionBar(std::optional<int> seconds) {
    const int hovered = seconds ? *seconds : -1;
    if (hovered == hovered_s_)
        return;
    hovered_s_ = hovered;
    emit OnHoverPlayPos(this, hovered);
}

void TPlayerDisplay::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    HoverPositionBar(BarTarget(point));
    bool changed = false;
    for (int i = 0; i < button_count_; ++i) {
        DisplayButton& entry = DisplayButtons[static_cast<std::size_t>(i)];
        if (HitTest(entry, point)) {
            // A pointer that arrives with the mouse button already held merely hovers; a press has
            // to begin on the button itself.
            if (entry.State == 0) {
                entry.State = 1;
                changed = true;
            } else if (entry.State == 3) {
                // Coming back onto a button that was pressed and dragged off counts as pressing it
                // again, which pairs with the release sent on leaving.
                entry.State = 2;
                changed = true;
                emit OnButtonPress(this, EventCode(entry));
            }
        } else if (entry.State == 1) {
            entry.State = 0;
            changed = true;
        } else if (entry.State == 2) {
            // Leaving a pressed button sends the release at once, so whatever a held button drives
            // stops. State 3 remembers that the press began here.
            entry.State = 3;
            changed = true;
            emit OnButtonRelease(this, EventCode(entry));
        }
    }
    if (changed)
        RepaintRequest();
}

void TPlayerDisplay::mouseReleaseEvent(QMouseEvent*) {
    bool changed = false;
    for (int i = 0; i < button_count_; ++i) {
        DisplayButton& entry = DisplayButtons[static_cast<std::size_t>(i)];
        if (entry.State == 2) {
            // The state changes before the signals go out, so a handler already finds the button
            // hovered. The click precedes the release.
            entry.State = 1;
            changed = true;
            emit OnButtonClick(this, EventCode(entry));
            emit OnButtonRelease(this, EventCode(entry));
        } else if (entry.State == 3) {
            // No signal here: the release was sent when the pointer left, and letting go outside
            // is not a click.
            entry.State = 0;
            changed = true;
        }
    }
    if (changed)
        RepaintRequest();
}

void TPlayerDisplay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Must come first and cover the whole widget, since the opaque-paint attribute stops Qt from
    // clearing it.
    painter.fillRect(rect(), kBackground);
    if (type_ == 0 || type_ == 1 || type_ == 2) {
        PaintGlyph(painter);
        PaintTexts(painter);
    }
    if (positioner_)
        PaintPositionBar(painter);
    PaintButtons(painter);
}

void TPlayerDisplay::PaintGlyph(QPainter& painter) const {
    switch (type_) {
    case 0:
        painter.drawImage(QPoint(333, 37), play_glyph_.For(TargetPixelRatio(painter)));
        break;
    case 1:
        // An outlined rectangle covers width + 1 by height + 1 pixels: x 336..340 and
        // 344..348, y 37..54, grey edges around a white core.
        painter.setPen(QPen(kPauseOutline, 1));
        painter.setBrush(kForeground);
        painter.drawRect(336, 37, 4, 17);
        painter.drawRect(344, 37, 4, 17);
        painter.setBrush(Qt::NoBrush);
        break;
    case 2: {
        painter.setPen(QPen(kForeground, 1));
        // The path crosses itself and forms an hourglass of two triangles. Its fifth point repeats
        // the first, so four points cover the corners below.
        const QPoint outline[] = {{337, 37}, {347, 53}, {337, 53}, {347, 37}, {337, 37}};
        painter.drawPolyline(outline, 5);
        // The aliased polyline leaves out some joints; every corner belongs to the outline.
        painter.drawPoints(outline, 4);
        break;
    }
    default:
        break;
    }
}

void TPlayerDisplay::PaintTexts(QPainter& painter) const {
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(kForeground);
    painter.setFont(ArialByCellHeight(22, false));
    // Type 0 shows the elapsed time, other values the remaining time with a minus: 50 of 200
    // seconds gives "-2:30". FormatPlayTime drops the sign, so a position 10 seconds past the end
    // also reads "-0:10".
    const QString play_time = play_pos_show_type_ == 0
                                  ? FormatPlayTime(play_pos_s_)
                                  : QStringLiteral("-") + FormatPlayTime(duration_s_ - play_pos_s_);
    DrawTextAt(painter, 356, 35, play_time);

    painter.setFont(ArialByCellHeight(16, true));
    const QString duration = FormatPlayTime(duration_s_);
    // Rounded up so that a fractional width can't eat into the right gap. At width 500, an advance
    // of 30.2 counts as 31 and the text starts at x 454.
    const int text_width = qCeil(QFontMetricsF(painter.font()).horizontalAdvance(duration));
    DrawTextAt(painter, width() - text_width - kDurationRightGap, 38, duration);
}

void TPlayerDisplay::PaintPositionBar(QPainter& painter) const {
    // The same formula as BarColumns; presses land on the painted dots only while the two agree.
    const int columns = (width() - kBarMargins) / kBarPitch;
    // Fractional number of played columns. An unknown (zero or negative) duration gives 0, which
    // leaves the bar unplayed and avoids the division.
    const double filled =
        duration_s_ > 0 ? static_cast<double>(columns) * play_pos_s_ / duration_s_ : 0.0;
    QColor colour = kForeground;
    for (int i = 0; i < columns; ++i) {
        const int x = kBarPitch * i + 10;
        // A column counts as played once its middle is reached: with 100 columns, 5 of 200 seconds
        // fills 2.5 and lights columns 0 to 2. The colour needs no switching back, as later
        // columns lie further right.
        if (i + 0.5 > filled)
            colour = kUnplayedDot;
        painter.fillRect(x + 3, 90, 2, 2, colour);
        painter.fillRect(x + 3, 93, 2, 2, colour);
    }
    if (duration_s_ <= 0 || columns <= 0)
        return;
    for (const double mark_s : marks_s_) {
        // Written as a negated range test so that NaN is rejected as well.
        if (!(mark_s >= 0.0 && mark_s <= duration_s_))
            continue;
        // A mark exactly at the end would compute to column `columns`, one past the last, so it is
        // held on the last one.
        const int column = std::min(
            columns - 1, static_cast<int>(static_cast<double>(columns) * mark_s / duration_s_));
        painter.fillRect(kBarPitch * column + 13, 85, 2, 4, kMarkTick);
    }
    PaintRange(painter, columns);
}

void TPlayerDisplay::PaintRange(QPainter& painter, int columns) const {
    // Below the dots, where nothing else is drawn: the column a time falls in, none out of range.
    const auto column_of = [&](const std::optional<double>& time_s) -> std::optional<int> {
        // As with the marks, the negated test drops NaN, and a time equal to the duration falls in
        // the last column.
        if (!time_s || !(*time_s >= 0.0 && *time_s <= duration_s_))
            return std::nullopt;
        return std::min(columns - 1,
                        static_cast<int>(static_cast<double>(columns) * *time_s / duration_s_));
    };
    const std::optional<int> in = column_of(range_in_s_);
    const std::optional<int> out = column_of(range_out_s_);
    // The line runs from the left edge of the in column to the right edge of the out column:
    // columns 10 and 20 give x 43 and width 32, ending with the second upright at 73 and 74. When
    // in lies after out, the line is left out and the uprights still show.
    if (in && out && *in <= *out)
        painter.fillRect(kBarPitch * *in + 13, 97, kBarPitch * (*out - *in) + 2, 1, kRange);
    for (const std::optional<int>& end : {in, out})
        if (end)
            painter.fillRect(kBarPitch * *end + 13, 96, 2, 3, kRange);
}

void TPlayerDisplay::PaintButtons(QPainter& painter) {
    // HitTest reads this origin, which makes PaintButtons the one paint step that changes the
    // object.
    strip_origin_ = QPoint(kStripOriginX, button_top_);
    const qreal ratio = TargetPixelRatio(painter);
    for (int j = 0; j < button_count_; ++j) {
        const DisplayButton& entry = DisplayButtons[static_cast<std::size_t>(j)];
        // A slice begins at centre minus radius minus margin: entry 1 at 93 - 24 - 8 = 61, entry 2
        // at 142 - 16 - 3 = 123, so entry 1 shows strip columns 61 to 122. The first slice starts
        // at 0 and the last runs to the strip's end, so no artwork is lost at the sides.
        const auto slice_start = [](const DisplayButton& e) {
            return e.Center.x() - e.Radius - e.Margin;
        };
        const int left = j == 0 ? 0 : slice_start(entry);
        const int right = j + 1 < button_count_
                              ? slice_start(DisplayButtons[static_cast<std::size_t>(j + 1)])
                              : normal_strip_.normal.width();
        // A button dragged off while pressed keeps the hover look until the mouse button is
        // released.
        const StripImage& look = entry.State == 2                       ? pressed_strip_
                                 : entry.State == 1 || entry.State == 3 ? hover_strip_
                                                                        : normal_strip_;
        // The whole strip is drawn at the same origin for each button and the clip picks the
        // slice, so neighbouring slices in different looks line up without copying parts.
        painter.setClipRect(QRect(kStripOriginX + left, 0, right - left, kClipHeight));
        painter.drawImage(strip_origin_, look.For(ratio));
        painter.setClipping(false);
    }
}

void TPlayerDisplay::SetButtonHint(int index, const QString& hint) {
    // Throws std::out_of_range for an index outside 0..4. Hints belong to this display, unlike the
    // shared button table.
    hints_.at(static_cast<std::size_t>(index)) = hint;
}

// Tests the same circles as a click does; where circles overlap, the lower index wins.
QString TPlayerDisplay::ButtonHintAt(QPoint point) const {
    for (int i = 0; i < button_count_; ++i)
        if (HitTest(DisplayButtons[static_cast<std::size_t>(i)], point))
            return hints_[static_cast<std::size_t>(i)];
    return {};
}

bool TPlayerDisplay::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange)
        FollowParent();
    if (event->type() == QEvent::Leave)
        HoverPositionBar(std::nullopt);
    // The buttons are painted, not widgets of their own: each one's tooltip is found by its
    // circle.
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        if (const QString hint = ButtonHintAt(help->pos()); !hint.isEmpty())
            QToolTip::showText(help->globalPos(), hint, this);
        else
            QToolTip::hideText();
        // Handled here even without a hint; hiding above removes a tooltip still showing from a
        // neighbouring button.
        return true;
    }
    return QWidget::event(event);
}

// Only observes: the base result is returned, so the parent still handles its own resize.
bool TPlayerDisplay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == watched_parent_ && event->type() == QEvent::Resize)
        FollowParent();
    return QWidget::eventFilter(watched, event);
}

void TPlayerDisplay::FollowParent() {
    QWidget* parent = parentWidget();
    // Moves the filter when the parent has changed, so a former parent's resizes no longer place
    // this widget. This happens even without alignment, ready for a later SetAlign.
    if (watched_parent_ != parent) {
        if (watched_parent_)
            watched_parent_->removeEventFilter(this);
        watched_parent_ = parent;
        if (watched_parent_)
            watched_parent_->installEventFilter(this);
    }
    if (!parent || align_ == TAlign::None)
        return;
    const QRect area = parent->contentsRect();
    QRect placed = geometry();
    switch (align_) {
    case TAlign::Client:
        placed = area;
        break;
    case TAlign::Top:
        placed = QRect(area.left(), area.top(), area.width(), height());
        break;
    case TAlign::Bottom:
        // QRect::bottom() is the last row inside, hence the + 1: in an area of 400 rows from 0, a
        // height of 103 puts the top at 399 + 1 - 103 = 297. Right alignment works the same way
        // with columns.
        placed = QRect(area.left(), area.bottom() + 1 - height(), area.width(), height());
        break;
    case TAlign::Left:
        placed = QRect(area.left(), area.top(), width(), area.height());
        break;
    case TAlign::Right:
        placed = QRect(area.right() + 1 - width(), area.top(), width(), area.height());
        break;
    case TAlign::None:
        break;
    }
    setGeometry(placed);
}
