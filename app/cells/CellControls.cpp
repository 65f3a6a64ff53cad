#include "CellControls.h"

#include "CellMenu.h"
#include "OnScreenMessage.h"
#include "ScreenGrid.h"
#include "VideoWidget.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QMouseEvent>

namespace {

QString ZoomText(double zoom) {
    return QString("Zoom %1\u00d7").arg(zoom, 0, 'g', 2);
}

} // namespace

CellControls::CellControls(ScreenGrid& grid, OnScreenMessage& message,
                           std::function<void(KeyAction)> other_action,
                           std::function<void(KeyAction, unsigned)> cell_action)
    : Grid(grid), Message(message), OtherAction(std::move(other_action)),
      CellAction(std::move(cell_action)) {
    // The pool of cells is made once: each cell's widget is told about here for good.
    for (const auto* list : {&Grid.GetCells(), &Grid.GetSpares()})
        for (const ScreenCell& cell : *list)
            if (auto* video = cell.Panel->findChild<VideoWidget*>())
                connect(video, &VideoWidget::zoomChanged, this, &CellControls::ZoomChanged);
}

void CellControls::KeyPressed(KeyAction action, unsigned cell) {
    switch (action) {
    case KeyAction::EnlargeCell:
        if (cell < Grid.GetCells().size())
            ToggleEnlarged(cell);
        return;
    case KeyAction::ReturnToGrid:
        if (Grid.GetEnlargedCell())
            Enlarge(std::nullopt);
        return;
    case KeyAction::NextCell:
    case KeyAction::PreviousCell:
        if (const auto next = Grid.GetNeighbourCell(action == KeyAction::NextCell ? 1 : -1))
            Enlarge(next);
        return;
    default:
        break;
    }
    const std::optional<unsigned> target =
        Grid.GetEnlargedCell() ? Grid.GetEnlargedCell() : CellUnderPointer();
    if (action == KeyAction::ShowLabels)
        ToggleLabels();
    else if (target)
        Act(action, *target);
}

void CellControls::Act(KeyAction action, unsigned cell) {
    switch (action) {
    case KeyAction::EnlargeCell:
        ToggleEnlarged(cell);
        break;
    case KeyAction::ReturnToGrid:
        Enlarge(std::nullopt);
        break;
    case KeyAction::ResetZoom:
        ResetZoom(cell);
        break;
    case KeyAction::HearCell:
        ToggleHeard(cell);
        break;
    case KeyAction::ShowLabels:
        ToggleLabels();
        break;
    case KeyAction::SaveCellPicture:
    case KeyAction::ChannelLater:
    case KeyAction::ChannelEarlier:
    case KeyAction::ChannelMuchLater:
    case KeyAction::ChannelMuchEarlier:
        if (CellAction)
            CellAction(action, cell);
        break;
    default:
        OtherAction(action);
        break;
    }
}

bool CellControls::Filter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::MouseButtonDblClick && event->type() != QEvent::ContextMenu)
        return false;
    const std::optional<unsigned> cell = CellOf(qobject_cast<QWidget*>(watched));
    if (!cell)
        return false;
    if (event->type() == QEvent::ContextMenu) {
        ShowMenu(*cell, static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }
    if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
        return false;
    ToggleEnlarged(*cell);
    return true;
}

std::optional<unsigned> CellControls::CellOf(const QWidget* widget) const {
    const std::vector<ScreenCell>& cells = Grid.GetCells();
    for (std::size_t i = 0; widget && i < cells.size(); ++i)
        if (cells[i].Panel && (cells[i].Panel == widget || cells[i].Panel->isAncestorOf(widget)))
            return static_cast<unsigned>(i);
    return std::nullopt;
}

std::optional<unsigned> CellControls::CellUnderPointer() const {
    const std::vector<ScreenCell>& cells = Grid.GetCells();
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const QWidget* panel = cells[i].Panel;
        if (panel && panel->isVisible() &&
            panel->rect().contains(panel->mapFromGlobal(QCursor::pos())))
            return static_cast<unsigned>(i);
    }
    return std::nullopt;
}

VideoWidget* CellControls::VideoOf(unsigned cell) const {
    const std::vector<ScreenCell>& cells = Grid.GetCells();
    return cell < cells.size() && cells[cell].Panel ? cells[cell].Panel->findChild<VideoWidget*>()
                                                    : nullptr;
}

void CellControls::ToggleEnlarged(unsigned cell) {
    Enlarge(Grid.GetEnlargedCell() == cell ? std::nullopt : std::optional<unsigned>(cell));
}

void CellControls::Enlarge(std::optional<unsigned> cell) {
    if (!Grid.SetEnlargedCell(cell))
        return;
    Message.Show(cell ? QString("Cell %1 enlarged").arg(*cell + 1) : QString("Grid restored"));
}

void CellControls::ResetZoom(unsigned cell) {
    VideoWidget* video = VideoOf(cell);
    if (!video)
        return;
    video->resetZoom();
    Message.Show(ZoomText(video->zoom()));
}

void CellControls::ToggleHeard(unsigned cell) {
    if (Grid.GetAudibleCell() == cell) {
        Grid.SetAudibleCell(std::nullopt);
        Message.Show("Sound follows the main play cell");
    } else {
        Grid.SetAudibleCell(cell);
        Message.Show(QString("Hearing cell %1").arg(cell + 1));
    }
}

void CellControls::ToggleLabels() {
    Grid.SetLabelsShown(!Grid.GetLabelsShown());
    Message.Show(Grid.GetLabelsShown() ? "Names shown" : "Names hidden");
}

void CellControls::ShowMenu(unsigned cell, const QPoint& global_pos) {
    CellMenu::State state;
    state.cell = cell;
    state.enlarged = Grid.GetEnlargedCell() == cell;
    const VideoWidget* video = VideoOf(cell);
    state.zoomed = video && video->zoom() > 1.0;
    state.heard = Grid.GetAudibleCell() == cell;
    state.labels_shown = Grid.GetLabelsShown();
    CellMenu menu(state, [this, cell](KeyAction action) { Act(action, cell); });
    menu.exec(global_pos);
}

void CellControls::ZoomChanged(double zoom) {
    Message.Show(ZoomText(zoom));
}
