// One cell of the screen grid: a panel and the player that fills it, with what the grid tracks
// while it plays its channel (the channel's own facts are read from the set:
// ScreenGrid::GetChannel). Moves between the grid's lists; used on the UI thread only (not
// thread-safe).
#pragma once

#include "GridPlayer.h"
#include "GridTimer.h"

#include <QPointer>
#include <QWidget>
#include <memory>

struct ScreenCell {
    std::unique_ptr<GridPlayer> Player;
    QPointer<QWidget> Panel;      // a child of the grid's parent panel; the grid deletes it
    double LastPos = 0.0;         // last position read from the player that was not 0, seconds
    double ChannelDuration = 0.0; // duration of the cell's channel, seconds
    std::unique_ptr<GridTimer> WaitTimer; // only while the cell is held
    GridPlayer::Instant ResumeAt{};       // while held: the clock instant the hold ends
    // Play started the cell, which waits for its picture at the start position before it runs.
    bool StartPending = false;
    // The grid's time is before the channel's start: the cell stands on its first picture,
    // black, and joins the others when the grid reaches its start, this much grid time later
    // (while its hold runs, ResumeAt says when).
    bool Joining = false;
    double JoinLead_s = 0.0;
    bool NoPicture = false; // shows black, with its label: its channel has no picture now
};
