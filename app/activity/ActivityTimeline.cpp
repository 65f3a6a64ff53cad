/*
 * Paints columns of measured activity as horizontal lanes and turns pointer positions into
 * seconds. The setters store what they are given and schedule a repaint; paintEvent() then draws
 * everything from that state, later layers over earlier ones. Painting and the mouse handlers both
 * go through Scale(), built afresh from the width and the duration, so a press lands on the time
 * drawn under it. Lanes are stored per column of that scale, so ColumnsChanged asks for new ones
 * through SetLanes() when the duration or the number of columns changes.
 */
#include "ActivityTimeline.h"

#include "TPlayerDisplay.h"

#include <QFont>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace {

// The strip's own background and mark ticks, so that the timeline reads as part of it.
const QColor kBackground(64, 64, 64);
const QColor kMarkTick(255, 176, 32);
// The base of every lane, left visible where a column has no detail or the lane ends before the
// scale does.
const QColor kUnmeasured(48, 48, 48);
// The ramp for levels below the threshold starts here and runs towards kStir.
const QColor kStill(36, 36, 36);
const QColor kStir(70, 104, 70);     // changes below the threshold, at their largest
const QColor kActive(110, 224, 110); // measured from every picture
const QColor kCoarse(78, 160, 78);   // measured from key frames only, so far
const QColor kPosition(255, 255, 255);
// Translucent, as it is painted over the lanes and their activity has to show through.
const QColor kRange(80, 150, 255, 70);
const QColor kRangeEdge(80, 150, 255);
const QColor kToggle(200, 200, 200);
const QColor kText(230, 230, 230);
constexpr int kLaneGap = 1;

// Lanes get thinner as channels get more, so that 32 still fit above the strip.
int LaneHeight(std::size_t channels) {
    // With 32 channels the height is 5 + 32 * (3 + 1) - 1 + 3 = 135 pixels.
    return channels <= 4 ? 10 : channels <= 8 ? 8 : channels <= 16 ? 5 : 3;
}

// Share 0 gives `from` and 1 gives `to`, with fractions cut off: kStill to kStir at 0.5 is (53,
// 70, 53).
QColor Mix(const QColor& from, const QColor& to, double share) {
    const auto at = [share](int a, int b) { return static_cast<int>(a + (b - a) * share); };
    return QColor(at(from.red(), to.red()), at(from.green(), to.green()),
                  at(from.blue(), to.blue()));
}

} // namespace

ActivityTimeline::ActivityTimeline(QWidget* parent) : QWidget(parent) {
    // Qt no longer clears the widget before painting, so paintEvent() has to fill the whole
    // rectangle before it can return.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, moves arrive only while a button is held, and hovering would report
    // nothing.
    setMouseTracking(true);
    setFixedHeight(HeightFor(false, 0));
}

int ActivityTimeline::HeightFor(bool expanded, std::size_t channels) {
    // Expanded without channels keeps the single lane's 5 + 12 + 3 = 20 pixels, so the strip
    // doesn't collapse before lanes arrive.
    if (!expanded || channels == 0)
        return kTicksHeight + kLaneHeight + kBottomMargin;
    const int lanes = static_cast<int>(channels);
    // The gap after the last lane is taken off again: 4 channels need 5 + 4 * (10 + 1) - 1 + 3 =
    // 51 pixels.
    return kTicksHeight + lanes * (LaneHeight(channels) + kLaneGap) - kLaneGap + kBottomMargin;
}

// Has to agree with HeightFor() on lane height and gap. While closed the index is ignored; while
// open it isn't checked against the lane count. With 4 lanes, lane 2 starts at 5 + 2 * 11 = 27 and
// is 10 high.
std::pair<int, int> ActivityTimeline::LaneBand(std::size_t index) const {
    if (!IsExpanded || Lanes.empty())
        return {kTicksHeight, kLaneHeight};
    const int height = LaneHeight(Lanes.size());
    return {kTicksHeight + static_cast<int>(index) * (height + kLaneGap), height};
}

void ActivityTimeline::SetDuration(int seconds) {
    if (seconds == DurationSeconds)
        return;
    DurationSeconds = seconds;
    // The scale that places the lanes is built from the duration too, so a new duration calls for
    // new lanes even at an unchanged width.
    emit ColumnsChanged();
    update();
}

void ActivityTimeline::SetPosition(double grid_s) {
    if (grid_s == Position_s)
        return;
    Position_s = grid_s;
    update();
}

void ActivityTimeline::SetMarks(std::vector<double> marks_s) {
    if (marks_s == Marks_s)
        return;
    Marks_s = std::move(marks_s);
    update();
}

void ActivityTimeline::SetRange(std::optional<std::pair<double, double>> range_s) {
    Range_s = range_s;
    update();
}

void ActivityTimeline::SetLanes(std::vector<Lane> lanes, std::uint8_t threshold) {
    // Compared before the move below replaces the old lanes. While closed the height doesn't
    // depend on their number.
    const bool height_changes = IsExpanded && lanes.size() != Lanes.size();
    Lanes = std::move(lanes);
    Threshold = threshold;
    // Kept ready so that a repaint needn't combine the lanes again; it has to be renewed wherever
    // Lanes changes.
    All = Combined();
    if (height_changes) {
        setFixedHeight(HeightFor(IsExpanded, Lanes.size()));
        // Sent although nothing was toggled, because the height changed; the new height is set
        // first, so that a slot reads it.
        emit ExpandedChanged();
    }
    update();
}

void ActivityTimeline::SetProgress(std::optional<double> fraction) {
    if (fraction == Progress)
        return;
    Progress = fraction;
    update();
}

void ActivityTimeline::SetExpanded(bool expanded) {
    if (expanded == IsExpanded)
        return;
    IsExpanded = expanded;
    setFixedHeight(HeightFor(IsExpanded, Lanes.size()));
    emit ExpandedChanged();
    update();
}

// Goes column by column and grows the result to the longest lane, so a shorter lane simply adds
// nothing to the columns it lacks. Levels 10 and 40 in one column give 40.
ActivityTimeline::Lane ActivityTimeline::Combined() const {
    Lane all;
    for (const Lane& lane : Lanes) {
        if (all.size() < lane.size())
            all.resize(lane.size());
        for (std::size_t i = 0; i < lane.size(); ++i) {
            ActivityMap::Column& column = all[i];
            column.level = std::max(column.level, lane[i].level);
            // An unmeasured column must not hide what another channel has measured, so None is
            // skipped here and replaced by the first measured detail; after that the lower enum
            // value wins.
            if (lane[i].detail != ChannelActivity::Detail::None &&
                (column.detail == ChannelActivity::Detail::None || lane[i].detail < column.detail))
                column.detail = lane[i].detail;
        }
    }
    return all;
}

void ActivityTimeline::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), kBackground);
    PaintToggle(painter);
    const TimelineScale scale = Scale();
    // Without columns nothing can be placed in time, so only the background and the toggle are
    // drawn.
    if (scale.Columns() <= 0)
        return;
    if (IsExpanded)
        for (std::size_t i = 0; i < Lanes.size(); ++i) {
            const auto [top, height] = LaneBand(i);
            PaintLane(painter, Lanes[i], top, height);
        }
    else
        PaintLane(painter, All, kTicksHeight, kLaneHeight);

    const int lanes_top = kTicksHeight;
    const int lanes_bottom = height() - kBottomMargin;
    // Drawn only if the scale can place both ends.
    if (Range_s)
        if (const auto from = scale.XOf(Range_s->first), to = scale.XOf(Range_s->second);
            from && to) {
            // The ends may come in either order; sorting them keeps the width from going negative,
            // and a range within one pixel is still painted one pixel wide.
            const int left = static_cast<int>(std::min(*from, *to));
            const int right = static_cast<int>(std::max(*from, *to));
            painter.fillRect(left, lanes_top, std::max(1, right - left), lanes_bottom - lanes_top,
                             kRange);
            painter.fillRect(left, 0, 1, height(), kRangeEdge);
            painter.fillRect(right, 0, 1, height(), kRangeEdge);
        }
    for (const double mark_s : Marks_s)
        if (const auto column = scale.ColumnOf(mark_s))
            painter.fillRect(scale.ColumnX(*column), 0, 2, kTicksHeight - 1, kMarkTick);
    // Painted after lanes, range and ticks, so that none of them covers the position line.
    if (const auto x = scale.XOf(Position_s); x && DurationSeconds > 0)
        painter.fillRect(static_cast<int>(*x), 0, 1, lanes_bottom, kPosition);
    PaintProgress(painter);
}

void ActivityTimeline::PaintLane(QPainter& painter, const Lane& lane, int top, int height) const {
    const TimelineScale scale = Scale();
    painter.fillRect(scale.Left(), top, scale.Right() - scale.Left(), height, kUnmeasured);
    // After a resize the lane may still have the old number of columns. The smaller count keeps
    // the index inside the vector, and the rest of the bar stays kUnmeasured.
    const int columns = std::min(scale.Columns(), static_cast<int>(lane.size()));
    for (int i = 0; i < columns; ++i) {
        const ActivityMap::Column& column = lane[static_cast<std::size_t>(i)];
        if (column.detail == ChannelActivity::Detail::None)
            continue;
        QColor colour;
        // The threshold itself already counts as activity. Below it the colour follows the level's
        // share: level 20 at threshold 40 is halfway from kStill to kStir.
        if (column.level >= Threshold)
            colour = column.detail == ChannelActivity::Detail::Fine ? kActive : kCoarse;
        else
            colour = Mix(kStill, kStir, Threshold > 0 ? double(column.level) / Threshold : 0.0);
        painter.fillRect(scale.ColumnX(i), top, TPlayerDisplay::kBarPitch, height, colour);
    }
}

void ActivityTimeline::PaintToggle(QPainter& painter) const {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kToggle);
    // Taken from the single lane's height in both states, so the toggle stays in place when the
    // lanes open.
    const int middle = kTicksHeight + kLaneHeight / 2;
    // Pointing right while the lanes are closed, down while they are open.
    const QPointF closed[] = {{3, middle - 4.0}, {8, double(middle)}, {3, middle + 4.0}};
    const QPointF open[] = {{2, middle - 2.5}, {10, middle - 2.5}, {6, middle + 2.5}};
    painter.drawPolygon(IsExpanded ? open : closed, 3);
    // The painter is shared with the steps that follow, whose rectangles are meant to have hard
    // edges.
    painter.setRenderHint(QPainter::Antialiasing, false);
}

void ActivityTimeline::PaintProgress(QPainter& painter) const {
    if (!Progress)
        return;
    const TimelineScale scale = Scale();
    const int width =
        static_cast<int>((scale.Right() - scale.Left()) * std::clamp(*Progress, 0.0, 1.0));
    // Two pixels high within the three of the bottom margin, so it doesn't cover the lanes.
    painter.fillRect(scale.Left(), height() - 2, width, 2, kActive);
    QFont font = painter.font();
    font.setPixelSize(9);
    painter.setFont(font);
    const QString text = tr("Finding activity %1 %").arg(static_cast<int>(*Progress * 100));
    const QFontMetrics metrics(font);
    // Measured with the same font that is drawn, plus 6 pixels that centring splits between the
    // two sides.
    const QRect box(scale.Right() - metrics.horizontalAdvance(text) - 6, kTicksHeight,
                    metrics.horizontalAdvance(text) + 6, kLaneHeight);
    painter.fillRect(box, QColor(0, 0, 0, 160));
    painter.setPen(kText);
    painter.drawText(box, Qt::AlignCenter, text);
}

void ActivityTimeline::mousePressEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    // A press on the toggle ends here, so that opening the lanes never seeks as well.
    if (point.x() < kToggleWidth) {
        SetExpanded(!IsExpanded);
        return;
    }
    if (const auto seconds = Scale().SecondsAt(point.x()))
        emit Pressed(*seconds);
}

void ActivityTimeline::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    const std::optional<int> seconds =
        point.x() < kToggleWidth ? std::nullopt : Scale().SecondsAt(point.x());
    // Sent for every move, with -1 over the toggle or where the scale has no second, so that a
    // listener learns when to stop showing a hover.
    emit Hovered(seconds ? *seconds : -1, event->modifiers());
}

void ActivityTimeline::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    // No more moves arrive once the pointer has left, so the hover has to be ended here.
    emit Hovered(-1, Qt::NoModifier);
}

void ActivityTimeline::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A resize that leaves the number of columns as it was needs no new lanes, only the repaint.
    if (TPlayerDisplay::BarColumns(event->oldSize().width()) != Scale().Columns())
        emit ColumnsChanged();
}
