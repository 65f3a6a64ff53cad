#include "SnapshotSaver.h"

#include "CellPictures.h"
#include "CommandRouter.h"
#include "FrameCount.h"
#include "Logger.h"
#include "NativeName.h"
#include "SafeText.h"
#include "ScreenGrid.h"
#include "SnapshotGrid.h"

#include <QDir>
#include <QPointer>
#include <algorithm>
#include <utility>

SnapshotSaver::SnapshotSaver(ScreenGrid& grid, const VideoSet& set,
                             std::function<QString()> set_file,
                             std::function<void(const QString&)> say, SnapshotWriter writer)
    : Grid(grid), Channels(grid, set), SetFile(std::move(set_file)), Say(std::move(say)),
      Writer(std::move(writer)),
      Written(*this, [this](std::vector<SnapshotWriter::Result> written) {
          for (const SnapshotWriter::Result& result : written)
              Report(result);
      }) {}

SnapshotSaver::~SnapshotSaver() {
    // The latest write waits for the ones before it.
    if (Writing.joinable())
        Writing.join();
    for (CellPictures::Hold& hold : Holds)
        hold.dismiss();
}

void SnapshotSaver::Bind(CommandRouter& router) {
    router.Bind(KeyAction::SaveCellPicture, [this](const auto& call) { SaveCell(call.cell); });
    router.Bind(KeyAction::SaveSnapshot, [this](const auto&) { SaveAll(); });
}

void SnapshotSaver::SaveCell(unsigned cell) {
    Save(cell);
}

void SnapshotSaver::SaveAll() {
    Save(std::nullopt);
}

void SnapshotSaver::Save(std::optional<unsigned> cell) {
    if (!Grid.HasCells())
        return;
    LogText(cell ? "Snapshot of cell " + std::to_string(*cell + 1) : std::string("Snapshot"));
    // Stopped cells stand on the last pictures they had, of no one instant, while the grid
    // stands at its origin: neither is a moment to keep, and the view stays as it is.
    if (Grid.GetState() == GridState::Stopped) {
        const QString text = tr("No snapshot while stopped: go to a moment first");
        LogText(text.toStdString());
        Say(text);
        return;
    }
    const QString set_file = SetFile();
    const unsigned columns = Grid.GetColumns();
    CellPictures::Take(
        Grid, cell,
        [self = QPointer(this), set_file, columns, whole = !cell](
            double instant_s, std::vector<CellPictures::Picture> taken, CellPictures::Hold hold) {
            if (self)
                self->Write(set_file, columns, whole, instant_s, std::move(taken), std::move(hold));
        });
}

void SnapshotSaver::Write(const QString& set_file, unsigned columns, bool whole, double instant_s,
                          std::vector<CellPictures::Picture> taken, CellPictures::Hold hold) {
    Snapshot snapshot;
    snapshot.set_file = set_file;
    snapshot.time_s = instant_s;
    std::vector<QImage> tiles;
    for (CellPictures::Picture& picture : taken) {
        if (picture.cell >= tiles.size())
            tiles.resize(picture.cell + 1);
        const std::optional<ShownChannel> channel = Channels.Of(picture.cell);
        if (picture.image.isNull() || !channel)
            continue;
        tiles[picture.cell] = picture.image;
        // The picture's own number among its channel's pictures, by their stamps where its player
        // knows them, otherwise at the frame rate where that is known.
        const stepping::StampedStep stamped =
            Grid.GetCells()[picture.cell].Player->stepByStamps(picture.position_s, 0);
        const std::optional<stepping::Frame> frame =
            stamped.known || channel->frame_rate_hz > 0.0
                ? stepping::stepFrom(stamped, picture.position_s, 0, channel->frame_rate_hz,
                                     channel->first_picture_s, channel->duration_s)
                : std::nullopt;
        snapshot.channels.push_back({std::move(picture.image), channel->name,
                                     NativeName::Decode(channel->source), picture.position_s,
                                     frame ? frame->number : -1, channel->rotation_deg});
    }
    if (whole) {
        // The cells left out, or whose players had none, show black: so does the grid picture,
        // and the manifest names their channels.
        tiles.resize(Grid.GetCells().size());
        for (unsigned i = 0; i < tiles.size(); ++i) {
            const std::optional<ShownChannel> channel = Channels.Of(i);
            if (tiles[i].isNull() && channel)
                snapshot.without_picture.push_back(
                    {channel->name, NativeName::Decode(channel->source)});
        }
        snapshot.grid = SnapshotGrid::Compose(tiles, static_cast<int>(std::max(columns, 1u)));
    }
    // Encoding a few dozen large pictures takes a while: not on the UI thread, and with the grid
    // held so that its players do not compete for the processor.
    Holds.push_back(std::move(hold));
    // A thread of its own, that first waits for the write before it: the snapshot it is handed is
    // made before the thread starts, which every checker sees, and they are written in turn.
    Writing =
        std::jthread([this, before = std::move(Writing), snapshot = std::move(snapshot)]() mutable {
            if (before.joinable())
                before.join();
            Written.Post(Writer.Save(snapshot));
        });
}

void SnapshotSaver::Report(const SnapshotWriter::Result& result) {
    Holds.pop_front();
    QString text = result.error;
    if (text.isEmpty()) {
        const auto count = result.pictures.size();
        text = QString("Saved %1 %2 to %3")
                   .arg(count)
                   .arg(count == 1 ? "picture" : "pictures")
                   .arg(QDir::toNativeSeparators(result.folder));
    }
    SafeText::Log(text);
    Say(text);
    emit Saved(result);
}
