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
        const char* text = holds ? entry.on_text : entry.text;
        if (!text)
            continue;
        if (entry.new_group)
            addSeparator();
        const QString key = commands::KeyOf(row.action, state.cell);
        // The text after a tab is shown as the entry's key, without making it a shortcut here.
        const QString shown = tr(text);
        QAction* action = addAction(key.isEmpty() ? shown : shown + '\t' + key);
        action->setEnabled(!entry.needs_state || holds);
        connect(action, &QAction::triggered, this, [this, &row] { Chosen(row.action); });
    }
}
