/*
 * Pauses a running grid, fixes one instant and asks the player of each wanted cell whose channel
 * covers it for a picture. The requests share one Pending, which their callbacks keep alive. Each
 * callback fills its own slot and counts down, and the one that reaches zero calls Finish, which
 * hands over the pictures with a Hold that can start the grid again.
 */
#include "CellPictures.h"

#include "Logger.h"
#include "ScreenGrid.h"

#include <memory>
#include <utility>

namespace {

// What one Take waits for.
struct Pending {
    Pending(ScreenGrid& g, CellPictures::Taken t) : grid(g), taken(std::move(t)) {}

    ScreenGrid& grid;
    CellPictures::Taken taken;
    bool resume = false;
    double instant_s = 0.0;
    std::vector<CellPictures::Picture> pictures;
    std::size_t left = 0;
};

void Finish(Pending& pending) {
    pending.taken(pending.instant_s, std::move(pending.pictures),
                  pending.resume ? CellPictures::Hold(pending.grid, pending.instant_s)
                                 : CellPictures::Hold());
}

} // namespace

// The moved-from hold is left without a grid, so only one of the two can start it again.
CellPictures::Hold::Hold(Hold&& other) noexcept
    : grid_(std::exchange(other.grid_, nullptr)), instant_s_(other.instant_s_) {}

CellPictures::Hold& CellPictures::Hold::operator=(Hold&& other) noexcept {
    if (this != &other) {
        // Without this, a grid already held here would stay paused once its pointer is
        // overwritten.
        release();
        grid_ = std::exchange(other.grid_, nullptr);
        instant_s_ = other.instant_s_;
    }
    return *this;
}

void CellPictures::Hold::release() {
    // Cleared before anything else, so a second release, or the destructor after one, does
    // nothing.
    ScreenGrid* const grid = std::exchange(grid_, nullptr);
    if (grid && grid->GetState() == GridState::Paused && grid->GetPlayPos() == instant_s_)
        grid->Play();
}

void CellPictures::Take(ScreenGrid& grid, std::optional<unsigned> cell, Taken taken) {
    auto pending = std::make_shared<Pending>(grid, std::move(taken));
    switch (grid.GetState()) {
    case GridState::Starting:
    case GridState::Waiting:
    case GridState::Playing:
        pending->resume = true;
        grid.Pause();
        break;
    case GridState::Stopped:
        // Stopped players show no position of their own: they are put on it, paused.
        grid.SetPlayPos(grid.GetPlayPos());
        break;
    case GridState::Paused:
        break;
    }
    // Read only after the pause or seek above, because Hold later compares this value exactly with
    // the grid's position.
    pending->instant_s = grid.GetPlayPos();
    const std::vector<ScreenCell>& cells = grid.GetCells();
    const GridOffsets& offsets = grid.GetGridOffsets();
    for (unsigned i = 0; i < cells.size(); ++i) {
        if (cell && *cell != i)
            continue;
        // Both ends count as covered: a channel spanning 5 to 65 s is pictured at 5 and at 65, but
        // skipped at 65.1.
        if (offsets.end(i) < pending->instant_s) {
            LogMessage("no picture of cell %d at %0.2f: its channel has ended", static_cast<int>(i),
                       pending->instant_s);
            continue;
        }
        if (pending->instant_s < offsets.start(i)) {
            LogMessage("no picture of cell %d at %0.2f: its channel has not started",
                       static_cast<int>(i), pending->instant_s);
            continue;
        }
        pending->pictures.push_back({i, {}, 0.0});
    }
    // Set before the first request goes out, so the count reaches zero only with the last picture.
    pending->left = pending->pictures.size();
    if (pending->left == 0) {
        Finish(*pending);
        return;
    }
    for (std::size_t slot = 0; slot < pending->pictures.size(); ++slot)
        cells[pending->pictures[slot].cell].Player->takePicture(
            [pending, slot](QImage image, double position_s) {
                pending->pictures[slot].image = std::move(image);
                pending->pictures[slot].position_s = position_s;
                if (--pending->left == 0)
                    Finish(*pending);
            });
}
