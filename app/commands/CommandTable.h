// Every command of the main window, one row each: its stable name, its keys, what it acts on,
// whether a held key repeats it, how it is logged and its entry in the cell menu; the one list the
// shortcuts and the cell menu are made from, and that the help page and the README are checked
// against. Constant data, thread-safe.
#pragma once

#include <QString>
#include <QStringList>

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
    OpenFolder,
    Help,
    EnlargeCell,
    ReturnToGrid,
    NextCell,
    PreviousCell,
    ResetZoom,
    HearCell,
    ShowLabels,
    SaveCellPicture,
    SaveSnapshot,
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
    GoToLastViewed,
    ForgetSet,
    // What the viewer says and offers of itself.
    Stop,
    AbLoop,
    FullScreen,
    RecentSets,
    VolumeUp,
    VolumeDown,
    Mute,
    KeyList, // the last
};

// What a command acts on.
enum class Target {
    Window,  // the window itself: there is always something to do
    Grid,    // the grid and every cell on it
    Set,     // the set on show
    Cell,    // one cell: the enlarged one, or else the one under the pointer; in the menu, its own
    KeyCell, // the cell the key is numbered for, in the order of the row's keys; in the menu, its
             // own
};

// How a command is logged, once: by the line its own code writes of what it did (for the keys of
// the strip's controls, the lines the strip writes, and nothing more), or by its name.
enum class Logged { ByFeature, ByName };

// How a cell stands, for the menu entries whose wording or use depends on it.
enum class CellState {
    None,
    Enlarged,
    Zoomed,
    Heard,
    LabelsShown,
    Playing,
    LoopStarted, // the loop has its start, not yet its end
    Looping,     // the loop has both
    FullScreen,
};

// A command's entry in the cell menu: `text` while the state does not hold, `on_text` while it
// does; no text, no entry.
struct MenuEntry {
    const char* text = nullptr;
    const char* on_text = nullptr;
    CellState state = CellState::None;
    bool needs_state = false; // the entry can be chosen only while the state holds
    bool new_group = false;   // a separator goes before it
    // A second state, looked at first, and the wording while it holds.
    CellState second_state = CellState::None;
    const char* second_text = nullptr;
};

struct CommandRow {
    KeyAction action;
    const char* name; // stable: the log names the command by it
    // Its keys as QKeySequence reads and writes them in its portable text, separated by spaces;
    // none for a command of the menu only.
    const char* keys;
    Target target;
    Logged logged;
    // Held down, the key repeats the command, and a repeat is told from a new press; with Shift,
    // the key is known by what it reads without it ("." rather than ">").
    bool held = false;
    MenuEntry menu = {};
};

// In the order of the cell menu's entries, after the commands it does not offer.
inline constexpr CommandRow kCommandTable[] = {
    {KeyAction::PlayPause,
     "play-pause",
     "Space",
     Target::Grid,
     Logged::ByFeature,
     false,
     {"Play", "Pause", CellState::Playing}},
    {KeyAction::JumpBack,
     "jump-back",
     "Left",
     Target::Grid,
     Logged::ByFeature,
     false,
     {"Back 30 s"}},
    {KeyAction::JumpForward,
     "jump-forward",
     "Right",
     Target::Grid,
     Logged::ByFeature,
     false,
     {"Forward 30 s"}},
    {KeyAction::ShortJumpBack, "short-jump-back", "Shift+Left", Target::Set, Logged::ByName},
    {KeyAction::ShortJumpForward, "short-jump-forward", "Shift+Right", Target::Set, Logged::ByName},
    {KeyAction::GoToStart, "go-to-start", "Home", Target::Grid, Logged::ByFeature},
    {KeyAction::Open,
     "open",
     "Ctrl+O",
     Target::Window,
     Logged::ByFeature,
     false,
     {"Open a set\u2026"}},
    {KeyAction::OpenFolder,
     "open-folder",
     "Ctrl+Shift+O",
     Target::Window,
     Logged::ByFeature,
     false,
     {"Open a folder of video files\u2026"}},
    {KeyAction::Help, "help", "F1", Target::Window, Logged::ByName, false, {"Help"}},
    {KeyAction::NextCell, "next-cell", "Tab", Target::Set, Logged::ByFeature},
    {KeyAction::PreviousCell, "previous-cell", "Shift+Tab", Target::Set, Logged::ByFeature},
    {KeyAction::EnlargeCell,
     "enlarge-cell",
     "1 2 3 4 5 6 7 8 9 0",
     Target::KeyCell,
     Logged::ByFeature,
     false,
     {"Enlarge", nullptr, CellState::Enlarged}},
    {KeyAction::ReturnToGrid,
     "return-to-grid",
     "Esc",
     Target::Set,
     Logged::ByFeature,
     false,
     {nullptr, "Return to grid", CellState::Enlarged}},
    {KeyAction::ResetZoom,
     "reset-zoom",
     "Z",
     Target::Cell,
     Logged::ByName,
     false,
     {"Reset zoom", "Reset zoom", CellState::Zoomed, true}},
    {KeyAction::HearCell,
     "hear-cell",
     "A",
     Target::Cell,
     Logged::ByFeature,
     false,
     {"Hear this cell", "Follow the main play cell", CellState::Heard}},
    {KeyAction::ShowLabels,
     "show-labels",
     "I",
     Target::Grid,
     Logged::ByName,
     false,
     {"Show names and times", "Hide names and times", CellState::LabelsShown}},
    {KeyAction::SaveCellPicture,
     "save-cell-picture",
     "S",
     Target::Cell,
     Logged::ByFeature,
     false,
     {"Save this cell's picture"}},
    {KeyAction::SaveSnapshot,
     "save-snapshot",
     "Ctrl+S",
     Target::Set,
     Logged::ByFeature,
     false,
     {"Save every cell's picture"}},
    {KeyAction::StepBack,
     "step-back",
     ",",
     Target::Set,
     Logged::ByFeature,
     true,
     {"Step back a frame", nullptr, CellState::None, false, true}},
    {KeyAction::StepForward,
     "step-forward",
     ".",
     Target::Set,
     Logged::ByFeature,
     true,
     {"Step forward a frame"}},
    {KeyAction::GoToTime,
     "go-to-time",
     "Ctrl+G",
     Target::Set,
     Logged::ByFeature,
     false,
     {"Go to time\u2026"}},
    {KeyAction::SlowDown, "slow-down", "[", Target::Set, Logged::ByName, false, {"Slower"}},
    {KeyAction::SpeedUp, "speed-up", "]", Target::Set, Logged::ByName, false, {"Faster"}},
    {KeyAction::NormalSpeed,
     "normal-speed",
     "Backspace",
     Target::Set,
     Logged::ByName,
     false,
     {"Normal speed"}},
    {KeyAction::ChannelLater,
     "channel-later",
     "Alt+.",
     Target::Cell,
     Logged::ByFeature,
     true,
     {"Show this channel a frame later", nullptr, CellState::None, false, true}},
    {KeyAction::ChannelEarlier,
     "channel-earlier",
     "Alt+,",
     Target::Cell,
     Logged::ByFeature,
     true,
     {"Show this channel a frame earlier"}},
    {KeyAction::ChannelMuchLater,
     "channel-much-later",
     "Alt+Shift+.",
     Target::Cell,
     Logged::ByFeature,
     true,
     {"Show this channel 100 ms later"}},
    {KeyAction::ChannelMuchEarlier,
     "channel-much-earlier",
     "Alt+Shift+,",
     Target::Cell,
     Logged::ByFeature,
     true,
     {"Show this channel 100 ms earlier"}},
    {KeyAction::ChannelOffsets,
     "channel-offsets",
     "Ctrl+K",
     Target::Set,
     Logged::ByName,
     false,
     {"Channel offsets\u2026"}},
    {KeyAction::AlignBySound,
     "align-by-sound",
     "Ctrl+Shift+A",
     Target::Set,
     Logged::ByFeature,
     false,
     {"Align by sound\u2026"}},
    {KeyAction::AddMark,
     "add-mark",
     "M",
     Target::Set,
     Logged::ByFeature,
     false,
     {"Add a mark\u2026", nullptr, CellState::None, false, true}},
    {KeyAction::PreviousMark,
     "previous-mark",
     "PgUp",
     Target::Set,
     Logged::ByFeature,
     false,
     {"Previous mark"}},
    {KeyAction::NextMark,
     "next-mark",
     "PgDown",
     Target::Set,
     Logged::ByFeature,
     false,
     {"Next mark"}},
    {KeyAction::ListMarks,
     "list-marks",
     "Ctrl+M",
     Target::Set,
     Logged::ByName,
     false,
     {"Marks\u2026"}},
    {KeyAction::GoToLastViewed,
     "go-to-last-viewed",
     "R",
     Target::Set,
     Logged::ByFeature,
     false,
     {"Go to where this set was last viewed"}},
    {KeyAction::ForgetSet,
     "forget-set",
     "",
     Target::Set,
     Logged::ByFeature,
     false,
     {"Forget what is remembered of this set"}},
    // What the viewer says and offers of itself.
    {KeyAction::Stop,
     "stop",
     "Shift+Space",
     Target::Grid,
     Logged::ByFeature,
     false,
     {"Stop", nullptr, CellState::None, false, true}},
    {KeyAction::AbLoop,
     "ab-loop",
     "L",
     Target::Set,
     Logged::ByFeature,
     false,
     {"Loop from here", "Clear the loop", CellState::Looping, false, false, CellState::LoopStarted,
      "Loop up to here"}},
    {KeyAction::FullScreen,
     "full-screen",
     "F11 F",
     Target::Window,
     Logged::ByName,
     false,
     {"Full screen", "Leave full screen", CellState::FullScreen}},
    {KeyAction::RecentSets,
     "recent-sets",
     "Ctrl+R",
     Target::Window,
     Logged::ByName,
     false,
     {"Recent sets\u2026", nullptr, CellState::None, false, true}},
    {KeyAction::KeyList,
     "key-list",
     "Shift+F1",
     Target::Window,
     Logged::ByName,
     false,
     {"Keys\u2026"}},
    {KeyAction::VolumeUp, "volume-up", "Up", Target::Set, Logged::ByName},
    {KeyAction::VolumeDown, "volume-down", "Down", Target::Set, Logged::ByName},
    {KeyAction::Mute, "mute", "Ctrl+Shift+M", Target::Set, Logged::ByName},
};

namespace commands {

// The row of an action; every action has one.
const CommandRow& RowOf(KeyAction action);
// A row's keys, in their order; empty for a command of the menu only.
QStringList KeysOf(const CommandRow& row);
// The key of an action as the menu shows it ("Esc", "A"); for a numbered key, the cell's; empty
// when it has none.
QString KeyOf(KeyAction action, unsigned cell = 0);
// What a command does, in words: its menu entry's wordings ("Play / Pause"), else its name.
QString Description(const CommandRow& row);
// Its keys as a list of them shows them: "Left", "1 / 2 / ... / 0"; "menu" for the menu only.
QString KeysText(const CommandRow& row);
// A tooltip for a control that does what the action does: "Play / Pause (Space)".
QString Hint(KeyAction action);

} // namespace commands
