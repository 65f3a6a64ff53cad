// The grid's fixed pool of cells, each a panel in the grid's parent panel with the player that
// fills it: made once, given to a set's channels in order, and returned when the set goes, its
// player closed and its panel hidden. Works on the grid's two lists of cells; used on the UI
// thread only (not thread-safe).
#pragma once

#include "ScreenCell.h"

#include <functional>
#include <vector>

class QWidget;
struct VideoChannel;

class CellPool {
public:
    // Both lists must outlive the pool.
    CellPool(std::vector<ScreenCell>& cells, std::vector<ScreenCell>& spares)
        : Cells(cells), Spares(spares) {}

    // Makes `count` spare cells, their panels hidden children of `parent`, each player made by
    // `factory` and reporting its changes of state and of the picture shown to the handlers.
    void Make(int count, QWidget& parent, const GridPlayerFactory& factory,
              const std::function<void()>& state_changed, const std::function<void()>& shown);
    // Gives the last spare to `channel` and opens its file; false when none is left.
    bool GiveOut(const VideoChannel& channel);
    // Returns every cell in use to the spares, its player closed and, when it plays at `rate`
    // other than 1, back at normal speed from `at` for the next set.
    void ReturnAll(double rate, GridPlayer::Instant at);
    // Frees every spare's player and then its panel.
    void Free();

private:
    std::vector<ScreenCell>& Cells;
    std::vector<ScreenCell>& Spares;
};
