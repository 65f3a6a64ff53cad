// The screen grid's play state, with the numeric codes the grid logs and compares. Plain value
// type, thread-safe.
#pragma once

#include <cstdint>

enum class GridState : std::int8_t {
    Stopped = 0,  // initial; after Stop, Clear, and when every player has stopped on its own
    Starting = 1, // play was issued; waiting until every started cell has moved past PlayFrom
    Waiting = 2,  // the cells that were ahead are held, each until its wait timer fires
    Playing = 3,  // every started cell runs in step
    Paused = 4,   // every cell is paused, aligned on one position
};
