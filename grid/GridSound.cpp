/*
 * Passes volume to all players at once, whereas a changed mute flag reaches them only with the
 * next Hear.
 */
#include "GridSound.h"

#include <algorithm>

void GridSound::SetVolume(double volume) {
    Volume = std::clamp(volume, 0.0, 1.0);
    for (auto* list : {&Cells, &Spares})
        for (ScreenCell& cell : *list)
            cell.Player->setVolume(Volume);
}

void GridSound::Hear(std::size_t heard) {
    for (std::size_t i = 0; i < Cells.size(); ++i)
        Cells[i].Player->setMute(Muted || i != heard);
}
