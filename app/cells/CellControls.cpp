#include "CellControls.h"

#include "CellMenu.h"
#include "CommandRouter.h"
#include "OnScreenMessage.h"
#include "ScreenGrid.h"
#include "VideoWidget.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMouseEvent>

namespace {

QString ZoomText(double zoom) {
    return QString("Zoom %1\u00d7").arg(zoom, 0, 'g', 2);
}

} // namespace

CellControls::CellControls(ScreenGrid& grid, OnScreenMessage& message)
    : Grid(grid), Message(message) {
    // The pool of cells is made once: each cell's widget is told about here for good.
    for (const auto* list : {&Grid.GetCells(), &Grid.GetSpares()})
        for (const ScreenCell& cell : *list)
            if (auto* video = cell.Panel->findChild<VideoWidget*>())
                connect(video, &VideoWidget::zoomChanged, this, &CellControls::ZoomChanged);
    qApp->installEventFilter(this);
}

void CellControls::Bind(CommandRouter& router) {
    Router = &router;
    router.Bind(KeyAction::EnlargeCell, [this](const auto& call) { ToggleEnlarged(call.cell); });
    router.Bind(KeyAction::ReturnToGrid, [this](const auto&) {
        if (Grid.GetEnlargedCell())
            Enlarge(std::nullopt);
    });
    for (const KeyAction action : {KeyAction::NextCell, KeyAction::PreviousCell})
        router.Bind(action, [this, action](const auto&) {
            if (const auto next = Grid.GetNeighbourCell(action == KeyAction::NextCell ? 1 : -1))
                Enlarge(next);
        });
    router.Bind(KeyAction::ResetZoom, [this](const auto& call) { ResetZoom(call.cell); });
    router.Bind(KeyAction::HearCell, [this](const auto& call) { ToggleHeard(call.cell); });
    router.Bind(KeyAction::ShowLabels, [this](const auto&) { ToggleLabels(); });
}

bool CellControls::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::MouseButtonDblClick && event->type() != QEvent::ContextMenu)
        return false;
    const std::optional<unsigned> cell = CellOf(qobject_cast<QWidget*>(watched));
    if (!cell)
        return false;
    if (event->type() == QEvent::ContextMenu) {
        if (!Router)
            return false;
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
    CellMenu menu(state, [this, cell](KeyAction action) { Router->RunOn(action, cell); });
    menu.exec(global_pos);
}

void CellControls::ZoomChanged(double zoom) {
    Message.Show(ZoomText(zoom));
}
