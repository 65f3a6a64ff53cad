/*
 * Builds a menu for one snapshot of the state by walking the command table in order, with TextOf
 * choosing each row's wording or leaving the row out. Choosing an entry passes the row's action to
 * the callback. The entries do not follow later changes, so each opening needs a new menu.
 */
#include "CellMenu.h"

namespace {

bool Holds(const CellMenu::State& state, CellState which) {
    switch (which) {
    case CellState::Enlarged:
        return state.enlarged;
    case CellState::Zoomed:
        return state.zoomed;
    case CellState::Heard:
        return state.heard;
    case CellState::LabelsShown:
        return state.labels_shown;
    case CellState::Playing:
        return state.playing;
    case CellState::LoopStarted:
        return state.loop_started;
    case CellState::Looping:
        return state.looping;
    case CellState::FullScreen:
        return state.full_screen;
    case CellState::None:
        break;
    }
    return false;
}

} // namespace

CellMenu::CellMenu(const State& state, std::function<void(KeyAction)> chosen, QWidget* parent)
    : QMenu(parent), Chosen(std::move(chosen)) {
    for (const CommandRow& row : kCommandTable) {
        const MenuEntry& entry = row.menu;
        const bool holds = Holds(state, entry.state);
        const char* text = TextOf(row, state);
        // "Return to grid" has no text unless the cell is enlarged, and so is left out otherwise.
        if (!text)
            continue;
        if (entry.new_group)
            addSeparator();
        const QString key = commands::KeyOf(row.action, state.cell);
        // The text after a tab is shown as the entry's key, without making it a shortcut here.
        const QString shown = tr(text);
        QAction* action = addAction(key.isEmpty() ? shown : shown + '\t' + key);
        // An entry that needs its state stays visible but greyed, as "Reset zoom" does at zoom 1.
        action->setEnabled(!entry.needs_state || holds);
        // The row is captured by reference, which holds because the table is constant and outlives
        // the menu.
        connect(action, &QAction::triggered, this, [this, &row] { Chosen(row.action); });
    }
}

const char* CellMenu::TextOf(const CommandRow& row, const State& state) {
    const MenuEntry& entry = row.menu;
    if (entry.second_text && Holds(state, entry.second_state))
        return entry.second_text;
    return Holds(state, entry.state) ? entry.on_text : entry.text;
}
