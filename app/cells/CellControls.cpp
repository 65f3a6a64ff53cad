/*
 * Turns key commands, double clicks and menu choices into changes of the grid's enlarged cell,
 * audible cell, labels and zoom, and reports them on screen. Mouse events arrive through a filter
 * on the whole application and are traced back to a cell by its panel; keys arrive through the
 * handlers that Bind gives the router. Menu entries go back through the same router, so both ways
 * end in the same methods. The grid holds the state, which is read afresh for each action.
 */
#include "CellControls.h"

#include "CommandRouter.h"
#include "OnScreenMessage.h"
#include "ScreenGrid.h"
#include "ShownChannels.h"
#include "StateTexts.h"
#include "VideoWidget.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMouseEvent>

CellControls::CellControls(ScreenGrid& grid, const ShownChannels& channels,
                           OnScreenMessage& message)
    : Grid(grid), Channels(channels), Message(message) {
    // The pool of cells is made once: each cell's widget is told about here for good.
    for (const auto* list : {&Grid.GetCells(), &Grid.GetSpares()})
        for (const ScreenCell& cell : *list)
            if (auto* video = cell.Panel->findChild<VideoWidget*>())
                connect(video, &VideoWidget::zoomChanged, this,
                        [this, video](double zoom) { ZoomChanged(video, zoom); });
    // Mouse events go to the innermost widget under the pointer, so the filter watches the
    // application and CellOf finds the panel around that widget.
    qApp->installEventFilter(this);
}

// The handlers capture this object, so it has to live for as long as the router may call them.
void CellControls::Bind(CommandRouter& router) {
    Router = &router;
    router.Bind(KeyAction::EnlargeCell, [this](const auto& call) { ToggleEnlarged(call.cell); });
    // Esc returns to the grid first, and only then leaves what holds the grid.
    router.Bind(KeyAction::ReturnToGrid, [this](const auto&) {
        if (Grid.GetEnlargedCell())
            Enlarge(std::nullopt);
        else if (BeyondGrid)
            BeyondGrid();
    });
    for (const KeyAction action : {KeyAction::NextCell, KeyAction::PreviousCell})
        router.Bind(action, [this, action](const auto&) {
            // Without a neighbour the key does nothing; passing the empty value on to Enlarge
            // would restore the grid instead.
            if (const auto next = Grid.GetNeighbourCell(action == KeyAction::NextCell ? 1 : -1))
                Enlarge(next);
        });
    router.Bind(KeyAction::ResetZoom, [this](const auto& call) { ResetZoom(call.cell); });
    router.Bind(KeyAction::HearCell, [this](const auto& call) { ToggleHeard(call.cell); });
    router.Bind(KeyAction::ShowLabels, [this](const auto&) { ToggleLabels(); });
}

bool CellControls::eventFilter(QObject* watched, QEvent* event) {
    // Every event of the application comes through here, so the types of no interest are dropped
    // first.
    if (event->type() != QEvent::MouseButtonDblClick && event->type() != QEvent::ContextMenu)
        return false;
    // A watched object that is no widget becomes null here, for which CellOf answers none.
    const std::optional<unsigned> cell = CellOf(qobject_cast<QWidget*>(watched));
    if (!cell)
        return false;
    if (event->type() == QEvent::ContextMenu) {
        // The entries run through the router, so no menu opens before Bind has been called.
        if (!Router)
            return false;
        ShowMenu(*cell, static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }
    // The cast holds because the context menu case has returned above, which leaves only the
    // double click.
    if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
        return false;
    ToggleEnlarged(*cell);
    return true;
}

std::optional<unsigned> CellControls::CellOf(const QWidget* widget) const {
    const std::vector<ScreenCell>& cells = Grid.GetCells();
    // The index in the grid's list is the cell's number. Spares are not searched, so a widget in
    // one belongs to no cell.
    for (std::size_t i = 0; widget && i < cells.size(); ++i)
        if (cells[i].Panel && (cells[i].Panel == widget || cells[i].Panel->isAncestorOf(widget)))
            return static_cast<unsigned>(i);
    return std::nullopt;
}

CellView* CellControls::ViewOf(unsigned cell) const {
    const std::vector<ScreenCell>& cells = Grid.GetCells();
    return cell < cells.size() ? cells[cell].Player->view() : nullptr;
}

double CellControls::ZoomOf(unsigned cell) const {
    const CellView* view = ViewOf(cell);
    return view ? view->zoom() : 1.0;
}

QString CellControls::NameOf(unsigned cell) const {
    const std::optional<ShownChannel> channel = Channels.Of(cell);
    // Cells count from 0 but are named from 1: cell 0 without a channel is "Cell 1".
    return channel ? channel->full_name : QString("Cell %1").arg(cell + 1);
}

std::optional<bool> CellControls::HasSound(unsigned cell) const {
    const std::vector<ScreenCell>& cells = Grid.GetCells();
    if (cell >= cells.size())
        return std::nullopt;
    return cells[cell].Player->hasSound();
}

void CellControls::ToggleEnlarged(unsigned cell) {
    // An empty optional equals no number. With cell 2 enlarged, 2 restores the grid and 3 enlarges
    // cell 3 instead.
    Enlarge(Grid.GetEnlargedCell() == cell ? std::nullopt : std::optional<unsigned>(cell));
}

void CellControls::Enlarge(std::optional<unsigned> cell) {
    // When the grid reports false, nothing is said on screen.
    if (!Grid.SetEnlargedCell(cell))
        return;
    Message.Show(cell ? NameOf(*cell) + " enlarged" : QString("Grid restored"));
}

void CellControls::ResetZoom(unsigned cell) {
    CellView* view = ViewOf(cell);
    if (!view)
        return;
    view->resetZoom();
    Message.Show(NameOf(cell) + ": " + statetext::Zoom(view->zoom()));
}

void CellControls::ToggleHeard(unsigned cell) {
    if (Grid.GetAudibleCell() == cell) {
        Grid.SetAudibleCell(std::nullopt);
        // The heard cell is asked for after the choice is cleared, so the message names the one
        // that is followed now.
        Message.Show("Sound follows the main play cell, " + NameOf(Grid.GetHeardCell()));
        return;
    }
    Grid.SetAudibleCell(cell);
    // A channel without sound silences the grid: not without a word.
    Message.Show("Hearing " + NameOf(cell) +
                 (HasSound(cell) == false ? QString(" \u2014 it has no sound") : QString()));
}

void CellControls::ToggleLabels() {
    Grid.SetLabelsShown(!Grid.GetLabelsShown());
    Message.Show(Grid.GetLabelsShown() ? "Names shown" : "Names hidden");
}

void CellControls::ShowMenu(unsigned cell, const QPoint& global_pos) {
    CellMenu::State state;
    state.cell = cell;
    state.enlarged = Grid.GetEnlargedCell() == cell;
    const CellView* view = ViewOf(cell);
    state.zoomed = view && view->zoom() > 1.0;
    state.heard = Grid.GetAudibleCell() == cell;
    state.labels_shown = Grid.GetLabelsShown();
    // Any state other than stopped or paused counts as playing, so the entry then offers Pause.
    state.playing = Grid.GetState() != GridState::Stopped && Grid.GetState() != GridState::Paused;
    // Called after the fields above are set, so it can add the loop and full screen state and
    // could also overwrite what is there.
    if (FillMenuState)
        FillMenuState(state);
    // The cell is fixed when the menu opens, since the pointer may lie over another cell by the
    // time an entry is chosen.
    CellMenu menu(state, [this, cell](KeyAction action) { Router->RunOn(action, cell); });
    // exec returns only once the menu has closed, so the menu can live on the stack.
    menu.exec(global_pos);
}

void CellControls::ZoomChanged(const VideoWidget* video, double zoom) {
    const std::optional<unsigned> cell = CellOf(video);
    Message.Show(cell ? NameOf(*cell) + ": " + statetext::Zoom(zoom) : statetext::Zoom(zoom));
}
