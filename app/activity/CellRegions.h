// The regions of cells' pictures to which the activity search is limited, as Nx Witness's smart
// search: Shift and a left drag on a cell draws one (a zoomed cell pans only without Shift),
// Shift and a click clears it; each shown over its cell until it is cleared or the set goes.
// UI thread only (not thread-safe).
#pragma once

#include "ActivityRegion.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class QWidget;
class RegionOverlay;
class VideoWidget;

class CellRegions : public QObject {
    Q_OBJECT
public:
    // A drag shorter than this either way is a click.
    static constexpr double kLeast_px = 4.0;

    // cell_of: the cell whose picture holds a widget; video_of: a cell's picture widget.
    CellRegions(std::function<std::optional<unsigned>(const QWidget*)> cell_of,
                std::function<VideoWidget*(unsigned)> video_of);
    ~CellRegions() override;

    std::optional<ActivityRegion> Of(unsigned cell) const;
    // The first `cells` cells' regions, for a search.
    std::vector<std::optional<ActivityRegion>> All(std::size_t cells) const;
    // Sets or clears one cell's region.
    void Set(unsigned cell, std::optional<ActivityRegion> region);
    // Clears every region.
    void Clear();

signals:
    void Changed(unsigned cell);

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The drag from `from` to `to`, points of the cell's picture widget, as a region.
    static ActivityRegion Between(const VideoWidget& video, QPointF from, QPointF to);
    RegionOverlay* OverlayOf(unsigned cell);

    struct Drag {
        unsigned cell = 0;
        QPointF from; // in the picture widget's pixels
    };

    const std::function<std::optional<unsigned>(const QWidget*)> CellOf;
    const std::function<VideoWidget*(unsigned)> VideoOf;
    std::map<unsigned, ActivityRegion> Regions;
    std::map<unsigned, QPointer<RegionOverlay>> Overlays;
    std::optional<Drag> Dragging;
};
