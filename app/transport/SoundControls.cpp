/*
 * Key presses change the grid first, and the message then reads the volume back from it, so the
 * text tells what the grid holds rather than what was asked for.
 */
#include "SoundControls.h"

#include "CommandRouter.h"
#include "OnScreenMessage.h"
#include "ScreenGrid.h"
#include "StateTexts.h"

#include <cmath>

void SoundControls::Bind(CommandRouter& router) {
    router.Bind(KeyAction::VolumeUp, [this](const auto&) { ChangeVolume(1); });
    router.Bind(KeyAction::VolumeDown, [this](const auto&) { ChangeVolume(-1); });
    router.Bind(KeyAction::Mute, [this](const auto&) { ToggleMute(); });
}

void SoundControls::ChangeVolume(int steps) {
    // On whole steps, so that ten presses down and ten up come back to the same volume.
    const double step = std::round(Grid.GetVolume() / kVolumeStep) + steps;
    // From a volume of 0.33, one step up rounds 3.3 to 3, adds 1 and sets 0.4.
    Grid.SetVolume(step * kVolumeStep);
    Grid.SetMuted(false);
    ShowVolume();
}

void SoundControls::ToggleMute() {
    Grid.SetMuted(!Grid.GetMuted());
    if (Grid.GetMuted())
        Message.Show("Muted");
    else
        ShowVolume();
}

void SoundControls::ShowVolume() {
    Message.Show(statetext::Volume(Grid.GetVolume()));
}
