// What the volume and mute keys do to the grid's sound, each said on screen: Up / Down make the
// heard cell louder / quieter in steps, Ctrl+Shift+M mutes and unmutes. UI thread only (not
// thread-safe).
#pragma once

class CommandRouter;
class OnScreenMessage;
class ScreenGrid;

class SoundControls {
public:
    // One press of Up or Down.
    static constexpr double kVolumeStep = 0.1;

    SoundControls(ScreenGrid& grid, OnScreenMessage& message) : Grid(grid), Message(message) {}

    void Bind(CommandRouter& router);

    // Louder (steps > 0) or quieter by that many steps, within silent and as recorded; a grid
    // that was muted is heard again at the new volume.
    void ChangeVolume(int steps);
    void ToggleMute();

private:
    void ShowVolume();

    ScreenGrid& Grid;
    OnScreenMessage& Message;
};
