/*
 * Builds the window's helpers from the parts handed in and passes each later call of the window on
 * to those concerned. The recent sets and the placement share one settings object, which has to be
 * made and loaded before either uses it. Bind, Opened and Closing reach the helpers with commands,
 * state of a set or a size to keep, while Refresh reaches those that change on the display tick.
 * The helpers drawn over the video panel belong to it as children, and the rest are owned here.
 */
#include "WindowExtras.h"

#include "AbLoop.h"
#include "CellControls.h"
#include "CellMenu.h"
#include "CommandRouter.h"
#include "CommandTable.h"
#include "EmptyPanelHint.h"
#include "KeyListDialog.h"
#include "LoadNotice.h"
#include "NativeName.h"
#include "OnScreenMessage.h"
#include "OpenRequest.h"
#include "QtGridTimerSource.h"
#include "RecentSets.h"
#include "ScreenGrid.h"
#include "SetSession.h"
#include "StatusBadge.h"
#include "StripLayout.h"
#include "TPlayerDisplay.h"
#include "TQrPNGButton.h"
#include "VideoSet.h"
#include "ViewerSettings.h"
#include "WindowPlacement.h"

#include <QWidget>

WindowExtras::WindowExtras(const Parts& parts, const QString& data_folder,
                           std::function<bool()> empty_panel,
                           std::function<bool(const std::string&)> open)
    : Window(parts.window) {
    QtGridTimerSource timers;
    Hint_ = new EmptyPanelHint(parts.panel, std::move(empty_panel));
    Loop_ = std::make_unique<AbLoop>(parts.grid, parts.message, timers);
    SetSession& session = parts.session;
    Badge_ = new StatusBadge(parts.panel, parts.grid, session.Channels(),
                             [&session](unsigned cell) { return session.CellKeys().ZoomOf(cell); });
    // The text is asked for through this at each call, so the badge keeps no copy of the loop's
    // state.
    Badge_->AddItem([this] { return Loop_->Text(); });
    Load_ = std::make_unique<LoadNotice>(parts.grid.DecodingLoad(), parts.message);
    Badge_->AddItem([this] { return Load_->Text(); });
    Settings = std::make_unique<ViewerSettings>(data_folder);
    Settings->Load();
    Recent_ = std::make_unique<RecentSets>(*Settings, parts.message, Window, std::move(open));
    Placement_ = std::make_unique<WindowPlacement>(Window, parts.panel, *Settings, parts.message,
                                                   parts.design_size);
    Placement_->Restore();
    // The strip's buttons say what they do and their keys.
    const std::pair<int, KeyAction> button_commands[] = {
        {art::kJumpBackCode, KeyAction::JumpBack},
        {art::kPlayPauseCode, KeyAction::PlayPause},
        {art::kStopCode, KeyAction::Stop},
        {art::kJumpForwardCode, KeyAction::JumpForward}};
    // Matched by code, not by position: the strip's buttons can be reordered without touching this
    // list, and a button with no entry in it gets no hint.
    for (std::size_t i = 0; i < std::size(art::kStripButtons); ++i)
        for (const auto& [code, action] : button_commands)
            if (art::kStripButtons[i].code == code)
                parts.display.SetButtonHint(static_cast<int>(i), commands::Hint(action));
    parts.open_button.setToolTip(commands::Hint(KeyAction::Open));
    CellControls& cells = session.CellKeys();
    // Does nothing when the window is not full screen, as LeaveFullScreen checks that itself.
    cells.SetBeyondGrid([this] { Placement_->LeaveFullScreen(); });
    cells.SetMenuState([this](CellMenu::State& state) {
        // The two flags exclude each other: with a start and no end only loop_started is true, and
        // once the end is set only looping is.
        state.loop_started = Loop_->Start() && !Loop_->End();
        state.looping = Loop_->End().has_value();
        state.full_screen = Placement_->FullScreen();
    });
}

// Defined here because the header only forward-declares the types its unique_ptrs delete. Members
// go in reverse order, so the placement is gone before the settings it refers to.
WindowExtras::~WindowExtras() = default;

void WindowExtras::Bind(CommandRouter& router) {
    router.Bind(KeyAction::KeyList, [this](const auto&) { ShowKeyList(); });
    Loop_->Bind(router);
    Recent_->Bind(router);
    Placement_->Bind(router);
}

void WindowExtras::Opened(const OpenRequest& request, const VideoSet& set) {
    // The loop's times belong to the set shown before.
    Loop_->Clear();
    // A set of files chosen one by one has no one name to open it again by.
    if (request.GetKind() != OpenRequest::Kind::Files)
        Recent_->Opened(request.SetFile());
    // Runs for files chosen one by one too. Every channel is counted at the set's largest width
    // and height, so the fitted grid has room for each.
    Placement_->Opened(NativeName::Decode(request.SetFile()),
                       static_cast<unsigned>(set.Channels.size()),
                       QSize(set.MaxWidth, set.MaxHeight));
}

void WindowExtras::Refresh() {
    Load_->Refresh();
    Badge_->Refresh();
    Hint_->Refresh();
}

void WindowExtras::Closing() {
    // Has to run while the window still exists with its size; the destructor saves nothing.
    Placement_->Remember();
}

void WindowExtras::ShowKeyList() {
    // An earlier dialog that is still a child of the window is used again, so repeated presses
    // don't stack up copies. Raising and activating bring forward one that is already open behind
    // the window.
    auto* keys = Window.findChild<KeyListDialog*>();
    if (!keys)
        keys = new KeyListDialog(&Window);
    keys->show();
    keys->raise();
    keys->activateWindow();
}
