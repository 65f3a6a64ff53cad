// The menu a right click on a cell opens: the commands of the command table that have an entry,
// worded for how the cell and the grid stand, each with its key, so that it is found without the
// help. UI thread only (not thread-safe).
#pragma once

#include "CommandTable.h"

#include <QMenu>
#include <functional>

class CellMenu : public QMenu {
    Q_OBJECT
public:
    // How the cell and the grid stand, for the entries' wording.
    struct State {
        unsigned cell = 0;     // from 0
        bool enlarged = false; // this cell fills the panel
        bool zoomed = false;   // its picture is zoomed
        bool heard = false;    // it was chosen as the cell heard
        bool labels_shown = false;
        bool playing = false; // the grid plays, or is starting to
        bool loop_started = false;
        bool looping = false;
        bool full_screen = false;
    };

    // chosen: called with the entry's action when one is chosen.
    CellMenu(const State& state, std::function<void(KeyAction)> chosen, QWidget* parent = nullptr);

    // The text an entry shows for a row in a state, or null when it has no entry then.
    static const char* TextOf(const CommandRow& row, const State& state);

private:
    std::function<void(KeyAction)> Chosen;
};
