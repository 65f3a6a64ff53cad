// What the window offers beside its strip and its grid: the status badge, the notice of a grid
// showing fewer pictures than it could, the empty panel's hint,
// the A-B loop, the recent sets, the window's size and full screen, the key list and the
// strip's tooltips; made, bound,
// told of each set shown and taken down together. UI thread only.
#pragma once

#include <QSize>
#include <QString>
#include <functional>
#include <memory>
#include <string>

class AbLoop;
class CommandRouter;
class EmptyPanelHint;
class LoadNotice;
class OnScreenMessage;
class OpenRequest;
class QWidget;
class RecentSets;
class ScreenGrid;
class SetSession;
class StatusBadge;
class TPlayerDisplay;
class TQrPNGButton;
class VideoSet;
class ViewerSettings;
class WindowPlacement;

class WindowExtras {
public:
    struct Parts {
        QWidget& window;
        QWidget& panel; // the video panel
        ScreenGrid& grid;
        SetSession& session;
        OnScreenMessage& message;
        TPlayerDisplay& display; // its buttons get their tooltips
        TQrPNGButton& open_button;
        QSize design_size; // the window's size as it is designed
    };
    // data_folder: where the settings file lives; empty_panel: whether the panel has nothing to
    // show; open: opens a set by the name a recent entry keeps.
    WindowExtras(const Parts& parts, const QString& data_folder, std::function<bool()> empty_panel,
                 std::function<bool(const std::string&)> open);
    ~WindowExtras();
    WindowExtras(const WindowExtras&) = delete;
    WindowExtras& operator=(const WindowExtras&) = delete;

    void Bind(CommandRouter& router);
    // The set request asked for is on show, with set's channels.
    void Opened(const OpenRequest& request, const VideoSet& set);
    // On the window's display tick.
    void Refresh();
    // The window closes: its size is kept.
    void Closing();

    const StatusBadge* Badge() const { return Badge_; }
    const EmptyPanelHint* Hint() const { return Hint_; }
    AbLoop* Loop() const { return Loop_.get(); }
    RecentSets* Recent() const { return Recent_.get(); }
    WindowPlacement* Placement() const { return Placement_.get(); }

private:
    void ShowKeyList();

    QWidget& Window;
    StatusBadge* Badge_ = nullptr;   // over the video panel, a child of it
    EmptyPanelHint* Hint_ = nullptr; // on the empty video panel, a child of it
    std::unique_ptr<AbLoop> Loop_;
    std::unique_ptr<LoadNotice> Load_;
    std::unique_ptr<ViewerSettings> Settings; // the recent sets and the window's size
    std::unique_ptr<RecentSets> Recent_;
    std::unique_ptr<WindowPlacement> Placement_;
};
