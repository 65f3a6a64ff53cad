// The screen grid's play state, with the numeric codes the grid logs and compares, and the code
// the player display shows for it. Plain value type, thread-safe.
#pragma once

#include <cstdint>

enum class GridState : std::int8_t {
    Stopped = 0,  // initial; after Stop, Clear, and when every player has stopped on its own
    Starting = 1, // play was issued; waiting until every started cell has moved past PlayFrom
    Waiting = 2,  // the cells that were ahead are held, each until its wait timer fires
    Playing = 3,  // every started cell runs in step
    Paused = 4,   // every cell is paused, aligned on one position
};

// The code the player display is given for a grid with cells in `state`: 0 playing, 1 stopped
// or paused, 2 starting or waiting.
constexpr int DisplayType(GridState state) {
    switch (state) {
    case GridState::Playing:
        return 0;
    case GridState::Stopped:
    case GridState::Paused:
        return 1;
    case GridState::Starting:
    case GridState::Waiting:
        return 2;
    }
    return 1;
}
