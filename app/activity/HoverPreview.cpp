/*
 * Turns a hovered second into picture requests, one reader per cell, and puts the answers into a
 * popup. Hover() lays out the tiles, asks for quick pictures and starts the rest timer, whose
 * Rest() asks again for exact ones. Ask() notes the latest request number per cell in Asked; the
 * readers' answers come back through Mailbox to Take(), which drops those whose number is no
 * longer current. Stop() has to run before another set's channels are previewed, as a reader keeps
 * the file it was made with.
 */
#include "HoverPreview.h"

#include "MediaTimeText.h"
#include "PreviewPopup.h"
#include "PreviewWorker.h"
#include "ScreenGrid.h"
#include "ShownChannels.h"

#include <QWidget>

PreviewReader::Options HoverPreview::ReaderOptions() {
    PreviewReader::Options options;
    options.max_width_px = 160;
    // At 4 bytes a pixel, 24 pictures of the full 160 x 120 take 1,843,200 bytes, which fits the 2
    // MiB below.
    options.max_height_px = 120;
    options.cache_pictures = 24;
    options.cache_bytes = std::size_t(2) << 20;
    return options;
}

HoverPreview::HoverPreview(const ScreenGrid& grid, const ShownChannels& channels, QWidget& window)
    : Grid(grid), Channels(channels), Shown(new PreviewPopup(window)),
      Mailbox(*this, [this](std::vector<Delivery> deliveries) { Take(std::move(deliveries)); }) {
    RestTimer.setObjectName("PreviewRest");
    RestTimer.setSingleShot(true);
    RestTimer.setInterval(kRest_ms);
    connect(&RestTimer, &QTimer::timeout, this, &HoverPreview::Rest);
}

HoverPreview::~HoverPreview() {
    // The readers' threads end before the mailbox they post into.
    Workers.clear();
}

std::size_t HoverPreview::Readers() const {
    std::size_t made = 0;
    for (const auto& worker : Workers)
        made += worker ? 1 : 0;
    return made;
}

std::vector<unsigned> HoverPreview::CellsShown() const {
    std::vector<unsigned> cells;
    const auto count = static_cast<unsigned>(Channels.Count());
    if (EveryCell) {
        for (unsigned cell = 0; cell < count; ++cell)
            cells.push_back(cell);
        return cells;
    }
    const unsigned main = Grid.GetEnlargedCell().value_or(Grid.GetMainIndex());
    // The main index may lie beyond the channels; the list is then empty and no picture is asked
    // for.
    if (main < count)
        cells.push_back(main);
    return cells;
}

void HoverPreview::Hover(int seconds, QPoint anchor, bool every_cell) {
    // Hides the popup but keeps the readers, so that the next hover needn't make them again.
    if (seconds < 0 || Channels.Count() == 0) {
        RestTimer.stop();
        Seconds = -1;
        Shown->hide();
        return;
    }
    // Compared before the new values are stored. Moves within the same second only shift the popup
    // and let the rest timer run on, so resting means staying on one second, not holding the
    // pointer still.
    const bool same = seconds == Seconds && every_cell == EveryCell && Shown->isVisible();
    Seconds = seconds;
    EveryCell = every_cell;
    if (!same) {
        // Set before Ask(), which walks these tiles, and matched by the popup's own count, which
        // ignores pictures for tiles it lacks.
        Tiles = CellsShown();
        Shown->SetTiles(Tiles.size(), MediaTimeText::Clock(seconds, false));
        Ask(false);
        // Starting a running timer begins its interval anew, so sweeping along the bar asks for no
        // exact pictures.
        RestTimer.start();
    }
    Shown->PlaceAbove(anchor);
}

void HoverPreview::Rest() {
    if (Seconds >= 0)
        Ask(true);
}

void HoverPreview::Stop() {
    RestTimer.stop();
    Seconds = -1;
    Shown->hide();
    // The readers go before the mailbox is emptied; the other way round, one could still post
    // after the drop.
    Workers.clear();
    Mailbox.Drop();
    Asked.clear();
    Tiles.clear();
}

void HoverPreview::Ask(bool exact) {
    // Keeps the numbers already noted; cells added here start at 0, for nothing asked.
    Asked.resize(Channels.Count(), 0);
    for (std::size_t tile = 0; tile < Tiles.size(); ++tile) {
        const unsigned cell = Tiles[tile];
        // Grid time becomes the channel's own time: second 100 in a channel starting at 40 is 60 s
        // into its file.
        const std::optional<ShownChannel> channel = Channels.Of(cell);
        const double t_s = channel ? Seconds - channel->start_s : -1.0;
        // Outside its channel's span a cell shows no picture, as the grid's cell does.
        if (!channel || t_s < 0.0 || t_s > channel->duration_s) {
            // Also makes Take() drop a late answer to an earlier request, which would otherwise
            // fill the emptied tile.
            Asked[cell] = 0;
            Shown->SetPicture(tile, nullptr);
            continue;
        }
        // The tile keeps its previous picture until the answer arrives, so it doesn't flash black
        // between seconds.
        if (PreviewWorker* worker = WorkerOf(cell))
            Asked[cell] = worker->request(t_s, exact);
    }
}

PreviewWorker* HoverPreview::WorkerOf(unsigned cell) {
    if (Workers.size() < Channels.Count())
        Workers.resize(Channels.Count());
    if (cell >= Workers.size())
        return nullptr;
    std::unique_ptr<PreviewWorker>& worker = Workers[cell];
    // Reads the channel without a check, so the cell must have one; Ask() has made sure of that.
    if (!worker)
        worker = std::make_unique<PreviewWorker>(
            Channels.Of(cell)->file, ReaderOptions(),
            [this, cell](std::uint64_t request, PreviewReader::Picture picture) {
                // Runs on the reader's thread, so it touches nothing but the mailbox.
                Mailbox.Post({cell, request, std::move(picture)});
            });
    return worker.get();
}

void HoverPreview::Take(std::vector<Delivery> deliveries) {
    for (Delivery& delivery : deliveries) {
        // With 7 noted for a cell, an answer to request 6 is skipped. Request 0 is refused
        // separately because it would match a cell with nothing asked.
        if (delivery.cell >= Asked.size() || Asked[delivery.cell] != delivery.request ||
            delivery.request == 0)
            continue;
        // Tiles and cells are numbered differently: with cell 5 shown alone, its picture goes to
        // tile 0.
        for (std::size_t tile = 0; tile < Tiles.size(); ++tile)
            if (Tiles[tile] == delivery.cell)
                Shown->SetPicture(tile, delivery.picture);
    }
}
