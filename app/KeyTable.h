// Every key of the main window and what it does: the one list its shortcuts are made from, and
// that the help page and the README are checked against. Constant data, thread-safe.
#pragma once

enum class KeyAction {
    PlayPause,
    JumpBack,
    JumpForward,
    ShortJumpBack,
    ShortJumpForward,
    GoToStart,
    GoToTime,
    StepBack,
    StepForward,
    SlowDown,
    SpeedUp,
    NormalSpeed,
    Open,
    Help,
};

struct KeyBinding {
    KeyAction action;
    const char* key; // as QKeySequence reads and writes it in its portable text
    // Held down, the key repeats the action, and the window tells a repeat from a new press.
    bool held = false;
};

inline constexpr KeyBinding kKeyTable[] = {
    {KeyAction::PlayPause, "Space"},
    {KeyAction::JumpBack, "Left"},
    {KeyAction::JumpForward, "Right"},
    {KeyAction::ShortJumpBack, "Shift+Left"},
    {KeyAction::ShortJumpForward, "Shift+Right"},
    {KeyAction::GoToStart, "Home"},
    {KeyAction::GoToTime, "Ctrl+G"},
    {KeyAction::StepBack, ",", true},
    {KeyAction::StepForward, ".", true},
    {KeyAction::SlowDown, "["},
    {KeyAction::SpeedUp, "]"},
    {KeyAction::NormalSpeed, "Backspace"},
    {KeyAction::Open, "Ctrl+O"},
    {KeyAction::Help, "F1"},
};
