/*
 * Takes key presses from two sources, shortcuts for ordinary rows and an application-wide event
 * filter for rows that may be held, and brings both to Pressed. That finds the cell, logs, runs
 * the common callback and then the bound handler. RunOn skips the search because its caller
 * already knows the cell. Bindings are kept in an array in the order of the command table.
 */
#include "CommandRouter.h"

#include "Logger.h"
#include "ScreenGrid.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

namespace {

// Shift makes "." and "," other characters on most keyboards (">" and "<", ":" and ";"): a
// held key with Shift is known by what it reads without it.
QKeyCombination Unshifted(QKeyCombination combination) {
    if (!(combination.keyboardModifiers() & Qt::ShiftModifier))
        return combination;
    switch (combination.key()) {
    case Qt::Key_Greater:
    case Qt::Key_Colon:
        // The modifiers are kept, so Alt+Shift with ">" becomes "Alt+Shift+." and still differs
        // from "Alt+.".
        return QKeyCombination(combination.keyboardModifiers(), Qt::Key_Period);
    case Qt::Key_Less:
    case Qt::Key_Semicolon:
        return QKeyCombination(combination.keyboardModifiers(), Qt::Key_Comma);
    default:
        return combination;
    }
}

std::size_t IndexOf(KeyAction action) {
    // RowOf returns a reference into the table itself, so the difference of the addresses is the
    // row's index; a copy of a row would break this.
    return static_cast<std::size_t>(&commands::RowOf(action) - kCommandTable);
}

} // namespace

CommandRouter::CommandRouter(QWidget& window, const ScreenGrid& grid) : Window(window), Grid(grid) {
    for (const CommandRow& row : kCommandTable) {
        if (row.held)
            continue;
        const QStringList keys = commands::KeysOf(row);
        // The key's position is passed on because it numbers the cell for KeyCell rows: "1" is
        // index 0 and "0" is index 9.
        for (qsizetype i = 0; i < keys.size(); ++i) {
            auto* shortcut = new QShortcut(QKeySequence(keys[i]), &Window);
            // What the window does (a box, the help, full screen) is done once per press: a key
            // held down would otherwise open a window for every repeat.
            shortcut->setAutoRepeat(row.target != Target::Window);
            connect(shortcut, &QShortcut::activated, this,
                    [this, &row, i] { Pressed(row, static_cast<unsigned>(i), false); });
        }
    }
    // A key that may be held reaches the window as a key press rather than a shortcut, so that
    // its repeats are told from new presses.
    qApp->installEventFilter(this);
}

CommandRouter::~CommandRouter() = default;

void CommandRouter::Bind(KeyAction action, Handler handler) {
    // Binding an action again replaces its earlier handler.
    BindingOf(action).handler = std::move(handler);
}

void CommandRouter::BindRelease(KeyAction action, std::function<void()> released) {
    BindingOf(action).released = std::move(released);
}

bool CommandRouter::Bound(KeyAction action) const {
    return static_cast<bool>(BindingOf(action).handler);
}

void CommandRouter::RunOn(KeyAction action, unsigned cell) {
    Run(commands::RowOf(action), Call{cell, false});
}

bool CommandRouter::eventFilter(QObject* watched, QEvent* event) {
    // The release of any key calls every release callback, whichever command was held, so a
    // callback has to bear being called when its own command was not. Releases that belong to
    // auto-repeat are skipped.
    if (event->type() == QEvent::KeyRelease && !static_cast<QKeyEvent*>(event)->isAutoRepeat())
        for (const Binding& binding : Bindings)
            if (binding.released)
                binding.released();
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* widget = qobject_cast<QWidget*>(watched);
    // Dialogs are windows of their own, so keys typed in them are not taken as commands here.
    if (!widget || widget->window() != &Window)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const QKeySequence pressed(Unshifted(key->keyCombination()));
    for (const CommandRow& row : kCommandTable) {
        if (!row.held)
            continue;
        const QStringList keys = commands::KeysOf(row);
        for (qsizetype i = 0; i < keys.size(); ++i)
            if (pressed == QKeySequence(keys[i])) {
                Pressed(row, static_cast<unsigned>(i), key->isAutoRepeat());
                // The key is consumed even when Pressed found no cell to act on, so the focused
                // widget does not get it.
                return true;
            }
    }
    return false;
}

void CommandRouter::Pressed(const CommandRow& row, unsigned key_index, bool repeat) {
    // Without a cell the press is dropped whole: no log line, no callback and no handler.
    const std::optional<unsigned> cell = TargetCell(row, key_index);
    if (!cell)
        return;
    // A held key is one command, however many times it repeats.
    if (row.logged == Logged::ByName && !repeat && HasTarget(row))
        LogText(std::string("Command: ") + row.name);
    // This runs for repeats too, and before the handler, so that it cannot wipe out what the
    // handler shows.
    if (BeforeEach)
        BeforeEach();
    if (const Binding& binding = BindingOf(row.action); binding.handler)
        binding.handler(Call{*cell, repeat});
}

// The menu's way in: each choice is a single command, so there is no repeat to keep out of the
// log.
void CommandRouter::Run(const CommandRow& row, const Call& call) {
    if (row.logged == Logged::ByName)
        LogText(std::string("Command: ") + row.name);
    if (BeforeEach)
        BeforeEach();
    if (const Binding& binding = BindingOf(row.action); binding.handler)
        binding.handler(call);
}

std::optional<unsigned> CommandRouter::TargetCell(const CommandRow& row, unsigned key_index) const {
    switch (row.target) {
    case Target::Cell:
        // An enlarged cell wins wherever the pointer is.
        return Grid.GetEnlargedCell() ? Grid.GetEnlargedCell() : CellUnderPointer();
    case Target::KeyCell:
        // With four cells, "5" has index 4 and does nothing.
        if (key_index < Grid.GetCells().size())
            return key_index;
        return std::nullopt;
    default:
        // These commands act on no single cell; the 0 only lets Pressed go on, where none would
        // stop it.
        return 0u;
    }
}

std::optional<unsigned> CommandRouter::CellUnderPointer() const {
    const std::vector<ScreenCell>& cells = Grid.GetCells();
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const QWidget* panel = cells[i].Panel;
        // A hidden panel still has a rectangle, so without the visibility test it could be found
        // under the pointer.
        if (panel && panel->isVisible() &&
            panel->rect().contains(panel->mapFromGlobal(QCursor::pos())))
            return static_cast<unsigned>(i);
    }
    return std::nullopt;
}

bool CommandRouter::HasTarget(const CommandRow& row) const {
    // Only decides whether the name is logged; the handler is called either way.
    return row.target != Target::Set || Grid.HasCells();
}

CommandRouter::Binding& CommandRouter::BindingOf(KeyAction action) {
    return Bindings[IndexOf(action)];
}

const CommandRouter::Binding& CommandRouter::BindingOf(KeyAction action) const {
    return Bindings[IndexOf(action)];
}
