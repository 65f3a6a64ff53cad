// What the strip's buttons and the transport keys do, each said on screen: play and pause, stop,
// jumps, going to a time on the bar or to a typed time or frame, frame steps (a held key's repeats
// logged in one line when it is let go) and the grid's speed. UI thread only (not thread-safe).
#pragma once

#include "GridReview.h"

#include <QString>
#include <optional>

class CommandRouter;
class OnScreenMessage;
class QWidget;
class ScreenGrid;
class ShownChannels;

class TransportControls {
public:
    // channels: the names the go-to box gives the counted cell; window: the box's parent.
    TransportControls(ScreenGrid& grid, const ShownChannels& channels, OnScreenMessage& message,
                      QWidget& window);

    // Binds the transport commands.
    void Bind(CommandRouter& router);
    // Jumps by jump_s within the set and says where to; returns where it went.
    double Jump(double jump_s);
    // The grid's play/pause, and what it does now.
    void PlayPause();
    // Stops the grid: its cells keep their last pictures while the strip's time reads 0.
    void Stop();
    // Puts every cell at seconds, as a press on the bar does.
    void MoveTo(double seconds);

private:
    // Jumps by jump_s within the set; returns where it went.
    double SkipSeconds(double jump_s);
    // A jump of the keys only: nothing to do without a set.
    void ShortJump(double jump_s);
    // Asks for a time and puts every cell there.
    void GoToTime();
    // Steps every cell by a frame and says where on screen.
    void StepFrames(int frames, bool repeat);
    // Says that a step found no frame before the first or after the last picture.
    void ShowEnd(int frames);
    // The repeats of a held step key, in one line.
    void LogHeldSteps();
    // Says the speed the grid was set to; nothing when it did not change.
    void ShowSpeed(std::optional<double> speed);

    ScreenGrid& Grid;
    const ShownChannels& Channels;
    OnScreenMessage& Message;
    QWidget& Window;
    GridReview Review;
    int HeldSteps = 0;    // repeats of a held step key not logged yet
    QString LastHeldStep; // where the last of them went
};
