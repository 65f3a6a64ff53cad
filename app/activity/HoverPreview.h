// Previews while the pointer hovers the position bar or the timeline: the picture of the main cell
// (the enlarged one when there is one) at the time a press there would go to, or with Shift every
// cell's, each from a reader of its own on a thread of its own, never the playing grid's: its key
// frame at once, and its exact picture once the pointer rests a moment. The readers are made for a
// cell the first time it is previewed and go with the set; each keeps at most a small bounded
// cache. UI thread only (not thread-safe); the readers' threads only post into its mailbox.
#pragma once

#include "PreviewReader.h"
#include "UiMailbox.h"

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <vector>

class PreviewPopup;
class PreviewWorker;
class QWidget;
class ScreenGrid;
class ShownChannels;

class HoverPreview : public QObject {
    Q_OBJECT
public:
    // How long the pointer rests before the exact picture is asked for.
    static constexpr int kRest_ms = 150;
    // What each cell's reader keeps: the pictures fit 160 x 120, at most 24 of them and 2 MiB,
    // so 32 cells' previews hold at most 64 MiB.
    static PreviewReader::Options ReaderOptions();

    HoverPreview(const ScreenGrid& grid, const ShownChannels& channels, QWidget& window);
    ~HoverPreview() override;

    // The pointer is over grid second `seconds` (-1: off the bar and the timeline); the pictures
    // stand above `anchor`, a point of the window; every_cell: all cells, not only the main one.
    void Hover(int seconds, QPoint anchor, bool every_cell);
    // The exact pictures of what is hovered, as when the pointer has rested.
    void Rest();
    // The set goes: its readers stop, the pictures are hidden.
    void Stop();

    const PreviewPopup& Popup() const { return *Shown; }
    // Readers made so far, for the set on show.
    std::size_t Readers() const;

private:
    struct Delivery {
        unsigned cell = 0;
        std::uint64_t request = 0;
        PreviewReader::Picture picture;
    };
    // The cells previewed, in their tiles' order.
    std::vector<unsigned> CellsShown() const;
    void Ask(bool exact);
    PreviewWorker* WorkerOf(unsigned cell);
    void Take(std::vector<Delivery> deliveries);

    const ScreenGrid& Grid;
    const ShownChannels& Channels;
    PreviewPopup* Shown = nullptr; // owned by the window
    QTimer RestTimer;
    int Seconds = -1;
    bool EveryCell = false;
    std::vector<unsigned> Tiles;      // the cell of each tile
    std::vector<std::uint64_t> Asked; // per cell, the request whose answer is shown; 0: none
    UiMailbox<Delivery> Mailbox;      // before the workers: they post into it until they go
    std::vector<std::unique_ptr<PreviewWorker>> Workers; // per cell, made when first needed
};
