#include "CellPool.h"

#include "VideoChannel.h"

#include <QWidget>

void CellPool::Make(int count, QWidget& parent, const GridPlayerFactory& factory,
                    const std::function<void()>& state_changed,
                    const std::function<void()>& shown) {
    for (int i = 0; i < count; ++i) {
        ScreenCell cell;
        cell.Panel = new QWidget(&parent);
        cell.Panel->setVisible(false);
        cell.Player = factory(*cell.Panel);
        cell.Player->setPlayStateChangeHandler(state_changed);
        cell.Player->setPositionShownHandler(shown);
        Spares.push_back(std::move(cell));
    }
}

bool CellPool::GiveOut(const VideoChannel& channel) {
    if (Spares.empty())
        return false;
    // Into the cells in use before its file is opened, so a player that throws while opening is
    // still one of the pool and is freed with the rest.
    ScreenCell& cell = Cells.emplace_back(std::move(Spares.back()));
    Spares.pop_back();
    cell.ChannelDuration = channel.Duration;
    cell.LastPos = 0.0; // the previous set's position means nothing for this channel
    cell.WaitTimer.reset();
    cell.Panel->setVisible(true);
    cell.Player->setURL(channel.FileName);
    return true;
}

void CellPool::ReturnAll(double rate, GridPlayer::Instant at) {
    for (ScreenCell& cell : Cells) {
        cell.Player->close();
        // Players keep their speed for the next file.
        if (rate != 1.0)
            cell.Player->setSpeed(1.0, at);
        if (cell.Panel)
            cell.Panel->setVisible(false);
        Spares.push_back(std::move(cell));
    }
    Cells.clear();
}

void CellPool::Free() {
    for (ScreenCell& cell : Spares) {
        cell.Player.reset();
        delete cell.Panel.data();
    }
    Spares.clear();
}
