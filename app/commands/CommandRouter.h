// Runs the main window's commands: makes the shortcuts of the command table, tells a held key's
// repeats from new presses (a held key with Shift by what it reads without it), finds the cell a
// command acts on, logs a command by its name where the table says so, once a press however long
// it is held, and calls the handler its feature bound to it. UI thread only (not thread-safe).
#pragma once

#include "CommandTable.h"

#include <QObject>
#include <array>
#include <functional>
#include <iterator>
#include <optional>

class QWidget;
class ScreenGrid;

class CommandRouter : public QObject {
    Q_OBJECT
public:
    struct Call {
        unsigned cell = 0;   // the cell a cell's command acts on
        bool repeat = false; // a held key's repeat
    };
    using Handler = std::function<void(const Call&)>;

    // window: the keys pressed in it are its commands; grid: finds the cells they act on.
    CommandRouter(QWidget& window, const ScreenGrid& grid);
    ~CommandRouter() override;

    // What a command does; a feature binds each of its commands once, beside its own code.
    void Bind(KeyAction action, Handler handler);
    // What letting a held key go does to a command that was held.
    void BindRelease(KeyAction action, std::function<void()> released);
    bool Bound(KeyAction action) const;
    // Runs before every command, so that what an earlier one said on screen does not stand
    // beside what the next one did.
    void SetBeforeEach(std::function<void()> before) { BeforeEach = std::move(before); }

    // A command on a given cell, as the cell menu chooses it.
    void RunOn(KeyAction action, unsigned cell);

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The row's key_index-th key was pressed.
    void Pressed(const CommandRow& row, unsigned key_index, bool repeat);
    // The cell a command of the row acts on; none when there is nothing to act on.
    std::optional<unsigned> TargetCell(const CommandRow& row, unsigned key_index) const;
    std::optional<unsigned> CellUnderPointer() const;
    bool HasTarget(const CommandRow& row) const;
    void Run(const CommandRow& row, const Call& call);

    struct Binding {
        Handler handler;
        std::function<void()> released;
    };
    Binding& BindingOf(KeyAction action);
    const Binding& BindingOf(KeyAction action) const;

    QWidget& Window;
    const ScreenGrid& Grid;
    std::array<Binding, std::size(kCommandTable)> Bindings;
    std::function<void()> BeforeEach;
};
