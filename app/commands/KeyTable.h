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
    // The cells: the key's cell fills the video panel, or returns it to the grid.
    EnlargeCell,
    ReturnToGrid,
    NextCell,
    PreviousCell,
    // On the enlarged cell or the one under the pointer.
    ResetZoom,
    HearCell,
    ShowLabels,
    SaveCellPicture,
    // Every cell's picture of one instant, the grid's and their manifest.
    SaveSnapshot,
    // One channel later or earlier against the others: a frame, or 100 ms (Much); on the
    // enlarged cell or the one under the pointer.
    ChannelLater,
    ChannelEarlier,
    ChannelMuchLater,
    ChannelMuchEarlier,
    ChannelOffsets,
    AlignBySound,
    AddMark,
    PreviousMark,
    NextMark,
    ListMarks,
    // Back to where the set was last viewed, as remembered when it opened.
    GoToLastViewed,
    // Forgets what is remembered of the set on show (no key: the cell menu only).
    ForgetSet,
};

struct KeyBinding {
    KeyAction action;
    const char* key; // as QKeySequence reads and writes it in its portable text
    // Held down, the key repeats the action, and the window tells a repeat from a new press;
    // with Shift, the key is known by what it reads without it ("." rather than ">").
    bool held = false;
    unsigned cell = 0; // for EnlargeCell, from 0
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
    {KeyAction::EnlargeCell, "1", false, 0},
    {KeyAction::EnlargeCell, "2", false, 1},
    {KeyAction::EnlargeCell, "3", false, 2},
    {KeyAction::EnlargeCell, "4", false, 3},
    {KeyAction::EnlargeCell, "5", false, 4},
    {KeyAction::EnlargeCell, "6", false, 5},
    {KeyAction::EnlargeCell, "7", false, 6},
    {KeyAction::EnlargeCell, "8", false, 7},
    {KeyAction::EnlargeCell, "9", false, 8},
    {KeyAction::EnlargeCell, "0", false, 9},
    {KeyAction::ReturnToGrid, "Esc"},
    {KeyAction::NextCell, "Tab"},
    {KeyAction::PreviousCell, "Shift+Tab"},
    {KeyAction::ResetZoom, "Z"},
    {KeyAction::HearCell, "A"},
    {KeyAction::ShowLabels, "I"},
    {KeyAction::SaveCellPicture, "S"},
    {KeyAction::SaveSnapshot, "Ctrl+S"},
    {KeyAction::ChannelLater, "Alt+.", true},
    {KeyAction::ChannelEarlier, "Alt+,", true},
    {KeyAction::ChannelMuchLater, "Alt+Shift+.", true},
    {KeyAction::ChannelMuchEarlier, "Alt+Shift+,", true},
    {KeyAction::ChannelOffsets, "Ctrl+K"},
    {KeyAction::AlignBySound, "Ctrl+Shift+A"},
    {KeyAction::AddMark, "M"},
    {KeyAction::PreviousMark, "PgUp"},
    {KeyAction::NextMark, "PgDown"},
    {KeyAction::ListMarks, "Ctrl+M"},
    {KeyAction::GoToLastViewed, "R"},
};
