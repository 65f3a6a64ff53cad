// The activity timeline above the transport strip: one lane for all channels, or a lane per
// channel once its toggle at the left is clicked, showing where the pictures change on the
// position bar's scale, with the marks' ticks, the in/out range, the current position and, while
// the channels are being measured, how far that has come. A press seeks and a move hovers as on
// the bar; it draws what it is given and decides nothing. UI thread only (not thread-safe).
#pragma once

#include "ActivityMap.h"
#include "TimelineScale.h"

#include <QWidget>
#include <optional>
#include <utility>
#include <vector>

class ActivityTimeline : public QWidget {
    Q_OBJECT
public:
    using Lane = std::vector<ActivityMap::Column>;

    // The one lane's height, and the height above the lanes where the marks' ticks stand.
    static constexpr int kTicksHeight = 5;
    static constexpr int kLaneHeight = 12;
    static constexpr int kBottomMargin = 3;
    // The width of the toggle at the left, before the bar's first column.
    static constexpr int kToggleWidth = 12;

    explicit ActivityTimeline(QWidget* parent = nullptr);

    TimelineScale Scale() const { return TimelineScale(width(), DurationSeconds); }
    // The set's length in whole seconds, as the strip's.
    void SetDuration(int seconds);
    void SetPosition(double grid_s);
    void SetMarks(std::vector<double> marks_s);
    // The in/out range on the grid's time; none when not set.
    void SetRange(std::optional<std::pair<double, double>> range_s);
    // Each channel's lane in Scale().Columns() columns; levels from threshold up are activity.
    void SetLanes(std::vector<Lane> lanes, std::uint8_t threshold);
    // How far the measuring has come, 0..1; none when it is not under way.
    void SetProgress(std::optional<double> fraction);

    bool Expanded() const { return IsExpanded; }
    void SetExpanded(bool expanded);
    std::size_t LaneCount() const { return IsExpanded ? Lanes.size() : 1; }
    // Where lane `index` lies: its top and its height.
    std::pair<int, int> LaneBand(std::size_t index) const;
    // The height for `channels` lanes, or for the one.
    static int HeightFor(bool expanded, std::size_t channels);

signals:
    // A press on the lanes, going to Seconds as a press on the bar would.
    void Pressed(int seconds);
    // The pointer over the lanes at what a press would go to; -1 once it is not.
    void Hovered(int seconds, Qt::KeyboardModifiers modifiers);
    // The lanes opened or closed: the timeline's height changed.
    void ExpandedChanged();
    // Its width changed: the lanes are wanted in another number of columns.
    void ColumnsChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void PaintLane(QPainter& painter, const Lane& lane, int top, int height) const;
    void PaintToggle(QPainter& painter) const;
    void PaintProgress(QPainter& painter) const;
    // The lane of all channels: the largest change of any, the least detail measured.
    Lane Combined() const;

    int DurationSeconds = 0;
    double Position_s = 0.0;
    std::vector<double> Marks_s;
    std::optional<std::pair<double, double>> Range_s;
    std::vector<Lane> Lanes;
    Lane All;
    std::uint8_t Threshold = 255;
    std::optional<double> Progress;
    bool IsExpanded = false;
};
