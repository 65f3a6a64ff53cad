#include "CellMenu.h"

CellMenu::CellMenu(const State& state, std::function<void(KeyAction)> chosen, QWidget* parent)
    : QMenu(parent), Chosen(std::move(chosen)) {
    if (state.enlarged)
        Add(tr("Return to grid"), KeyAction::ReturnToGrid);
    else
        Add(tr("Enlarge"), KeyAction::EnlargeCell, state.cell);
    Add(tr("Reset zoom"), KeyAction::ResetZoom, 0, state.zoomed);
    Add(state.heard ? tr("Follow the main play cell") : tr("Hear this cell"), KeyAction::HearCell);
    Add(state.labels_shown ? tr("Hide names and times") : tr("Show names and times"),
        KeyAction::ShowLabels);
    Add(tr("Save this cell's picture"), KeyAction::SaveCellPicture);
    Add(tr("Save every cell's picture"), KeyAction::SaveSnapshot);
    addSeparator();
    Add(tr("Step back a frame"), KeyAction::StepBack);
    Add(tr("Step forward a frame"), KeyAction::StepForward);
    Add(tr("Go to time\u2026"), KeyAction::GoToTime);
    Add(tr("Slower"), KeyAction::SlowDown);
    Add(tr("Faster"), KeyAction::SpeedUp);
    Add(tr("Normal speed"), KeyAction::NormalSpeed);
    addSeparator();
    Add(tr("Show this channel a frame later"), KeyAction::ChannelLater);
    Add(tr("Show this channel a frame earlier"), KeyAction::ChannelEarlier);
    Add(tr("Show this channel 100 ms later"), KeyAction::ChannelMuchLater);
    Add(tr("Show this channel 100 ms earlier"), KeyAction::ChannelMuchEarlier);
    Add(tr("Channel offsets\u2026"), KeyAction::ChannelOffsets);
    Add(tr("Align by sound\u2026"), KeyAction::AlignBySound);
    addSeparator();
    Add(tr("Add a mark\u2026"), KeyAction::AddMark);
    Add(tr("Previous mark"), KeyAction::PreviousMark);
    Add(tr("Next mark"), KeyAction::NextMark);
    Add(tr("Marks\u2026"), KeyAction::ListMarks);
    Add(tr("Go to where this set was last viewed"), KeyAction::GoToLastViewed);
    Add(tr("Forget what is remembered of this set"), KeyAction::ForgetSet);
}

QString CellMenu::KeyOf(KeyAction action, unsigned cell) {
    for (const KeyBinding& binding : kKeyTable)
        if (binding.action == action && (action != KeyAction::EnlargeCell || binding.cell == cell))
            return QString::fromLatin1(binding.key);
    return {};
}

void CellMenu::Add(const QString& text, KeyAction action, unsigned cell, bool enabled) {
    const QString key = KeyOf(action, cell);
    // The text after a tab is shown as the entry's key, without making it a shortcut here.
    QAction* entry = addAction(key.isEmpty() ? text : text + '\t' + key);
    entry->setEnabled(enabled);
    connect(entry, &QAction::triggered, this, [this, action] { Chosen(action); });
}
