/*
 * Turns Shift and left drags over a cell's picture into one stored region per cell. An event
 * filter on the whole application follows the mouse: a press starts Dragging, moves update just
 * the overlay, and the release stores or clears the region through Set(), which emits Changed.
 * Regions holds what a search is given, while Overlays holds the widgets that show it; these
 * belong to the picture widgets and may vanish with them, hence the QPointers.
 */
#include "CellRegions.h"

#include "RegionOverlay.h"
#include "VideoWidget.h"

#include <QApplication>
#include <QMouseEvent>
#include <cmath>

CellRegions::CellRegions(std::function<std::optional<unsigned>(const QWidget*)> cell_of,
                         std::function<VideoWidget*(unsigned)> video_of)
    : CellOf(std::move(cell_of)), VideoOf(std::move(video_of)) {
    // Installed on the application, so that a drag is seen whichever child widget gets the mouse
    // events.
    qApp->installEventFilter(this);
}

CellRegions::~CellRegions() {
    // The picture widgets may outlive this object, so their overlays are removed here; a QPointer
    // whose overlay is already gone is null, and deleting null does nothing.
    for (auto& [cell, overlay] : Overlays)
        delete overlay.data();
}

std::optional<ActivityRegion> CellRegions::Of(unsigned cell) const {
    const auto found = Regions.find(cell);
    return found == Regions.end() ? std::nullopt : std::optional(found->second);
}

// The index is the cell number: a region on cell 1 alone gives, for 3 cells, none, region, none.
// Regions of cells beyond the count are left out.
std::vector<std::optional<ActivityRegion>> CellRegions::All(std::size_t cells) const {
    std::vector<std::optional<ActivityRegion>> regions(cells);
    for (const auto& [cell, region] : Regions)
        if (cell < cells)
            regions[cell] = region;
    return regions;
}

void CellRegions::Set(unsigned cell, std::optional<ActivityRegion> region) {
    if (region) {
        Regions[cell] = *region;
        if (RegionOverlay* overlay = OverlayOf(cell))
            overlay->SetRegion(*region);
    } else {
        Regions.erase(cell);
        // Looked up directly, since OverlayOf() would create an overlay just to delete it. A drag
        // that ends as a click may have left an overlay even where no region was stored.
        if (const auto found = Overlays.find(cell); found != Overlays.end()) {
            delete found->second.data();
            Overlays.erase(found);
        }
    }
    emit Changed(cell);
}

void CellRegions::Clear() {
    Dragging.reset();
    // Set() erases the entry, which would invalidate a running iterator, so each round starts at
    // the beginning again. Changed is emitted once per cell.
    while (!Regions.empty())
        Set(Regions.begin()->first, std::nullopt);
}

RegionOverlay* CellRegions::OverlayOf(unsigned cell) {
    // The entry reads null on first use and also after a picture widget has taken its overlay with
    // it; both cases make a new one. The result is null while the cell has no picture widget.
    QPointer<RegionOverlay>& overlay = Overlays[cell];
    if (!overlay)
        if (VideoWidget* video = VideoOf(cell))
            overlay = new RegionOverlay(*video); // owned by the picture widget
    return overlay;
}

// Sorting the coordinates makes the drag's direction irrelevant: picture points (8, 2) and (3, 6)
// give 3, 2, 8, 6.
ActivityRegion CellRegions::Between(const VideoWidget& video, QPointF from, QPointF to) {
    const QPointF a = RegionOverlay::ToPicture(video, from);
    const QPointF b = RegionOverlay::ToPicture(video, to);
    return {std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::max(a.x(), b.x()),
            std::max(a.y(), b.y())};
}

bool CellRegions::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
        type != QEvent::MouseButtonRelease)
        return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (type == QEvent::MouseButtonPress) {
        // Shift is tested at the press only, so letting go of it during the drag doesn't end it.
        if (mouse->button() != Qt::LeftButton || !(mouse->modifiers() & Qt::ShiftModifier))
            return false;
        const std::optional<unsigned> cell = CellOf(qobject_cast<QWidget*>(watched));
        VideoWidget* video = cell ? VideoOf(*cell) : nullptr;
        if (!video)
            return false;
        // Goes through global coordinates because the watched object may be another widget than
        // the picture.
        Dragging = Drag{*cell, video->mapFromGlobal(mouse->globalPosition())};
        return true;
    }
    if (!Dragging)
        return false;
    VideoWidget* video = VideoOf(Dragging->cell);
    // The picture widget can go during a drag; the drag is then dropped and the event passed on.
    if (!video) {
        Dragging.reset();
        return false;
    }
    const QPointF at = video->mapFromGlobal(mouse->globalPosition());
    const QPointF moved = at - Dragging->from;
    // Both directions have to stay under 4 pixels: a move of (3, 3) is a click, (5, 1) a drag.
    const bool click = std::abs(moved.x()) < kLeast_px && std::abs(moved.y()) < kLeast_px;
    if (type == QEvent::MouseMove) {
        // Only the overlay follows the pointer; the stored region waits for the release, so
        // Changed isn't sent for every move.
        if (!click)
            if (RegionOverlay* overlay = OverlayOf(Dragging->cell))
                overlay->SetRegion(Between(*video, Dragging->from, at));
        return true;
    }
    // Another button's release is swallowed and the left drag goes on.
    if (mouse->button() != Qt::LeftButton)
        return true;
    const unsigned cell = Dragging->cell;
    const QPointF from = Dragging->from;
    // Ended before Set() emits Changed, so that slots find no drag under way; cell and start are
    // copied first for that reason.
    Dragging.reset();
    Set(cell, click ? std::nullopt : std::optional(Between(*video, from, at)));
    return true;
}
