// Saves what the snapshot keys ask for, playing or paused: the picture of one cell, or every
// cell's picture of one instant with a picture of the whole grid, each taken from its player's
// decoded frame at the recording's own size (CellPictures), named after its channel with its time
// and frame number, and written off the UI thread (SnapshotWriter) so the window stays
// responsive, a running grid held on the instant until then; the outcome is said on screen and
// logged. UI thread only; the files are written on a thread of its own.
#pragma once

#include "CellPictures.h"
#include "ShownChannels.h"
#include "SnapshotWriter.h"
#include "UiMailbox.h"

#include <QObject>
#include <deque>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

class CommandRouter;
class ScreenGrid;
class VideoSet;

class SnapshotSaver : public QObject {
    Q_OBJECT
public:
    // set_file: the set on show, as opened; say: shows a text on screen.
    SnapshotSaver(ScreenGrid& grid, const VideoSet& set, std::function<QString()> set_file,
                  std::function<void(const QString&)> say,
                  SnapshotWriter writer = SnapshotWriter());
    // Waits for a snapshot being written; a grid held for it is not played on.
    ~SnapshotSaver() override;

    // Binds the snapshot commands.
    void Bind(CommandRouter& router);
    void SaveCell(unsigned cell);
    void SaveAll();

signals:
    // A snapshot was written whole or not at all, once said on screen.
    void Saved(const SnapshotWriter::Result& result);

private:
    void Save(std::optional<unsigned> cell);
    // Makes the snapshot of the pictures taken and writes it on the writing thread.
    void Write(const QString& set_file, unsigned columns, bool whole, double instant_s,
               std::vector<CellPictures::Picture> taken, CellPictures::Hold hold);
    void Report(const SnapshotWriter::Result& result);

    ScreenGrid& Grid;
    const ShownChannels Channels;
    std::function<QString()> SetFile;
    std::function<void(const QString&)> Say;
    const SnapshotWriter Writer;
    // The holds of the snapshots being written, in the order they are written and reported.
    std::deque<CellPictures::Hold> Holds;
    UiMailbox<SnapshotWriter::Result> Written; // the snapshots the writing threads finished
    // The latest snapshot's writing thread; it waits for the one before it, so that snapshots are
    // written one after the other. Last: it is joined before what it uses goes.
    std::jthread Writing;
};
