/*
 * Chooses, limits and remembers the main window's size. Restore and Opened pick a size, from the
 * settings or from Fitted, and hand it to Apply, which limits it to the screen and does the
 * resizing. Remember goes the other way, writing the current size both for the next start and
 * under the path in OnShow. Opened therefore calls Remember before it changes OnShow.
 */
#include "WindowPlacement.h"

#include "CommandRouter.h"
#include "Logger.h"
#include "OnScreenMessage.h"
#include "ViewerSettings.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cmath>

WindowPlacement::WindowPlacement(QWidget& window, const QWidget& panel, ViewerSettings& settings,
                                 OnScreenMessage& message, QSize minimum)
    : Window(window), Panel(panel), Settings(settings), Message(message), Minimum(minimum) {}

void WindowPlacement::Bind(CommandRouter& router) {
    router.Bind(KeyAction::FullScreen, [this](const auto&) { ToggleFullScreen(); });
}

bool WindowPlacement::FullScreen() const {
    return Window.isFullScreen();
}

void WindowPlacement::ToggleFullScreen() {
    // LeaveFullScreen does the way back and its message, and its result tells whether there was
    // anything to leave.
    if (LeaveFullScreen())
        return;
    Window.showFullScreen();
    Message.Show(QString("Full screen \u2014 %1 or Esc to leave")
                     .arg(commands::KeyOf(KeyAction::FullScreen)));
}

bool WindowPlacement::LeaveFullScreen() {
    if (!FullScreen())
        return false;
    Window.showNormal();
    Message.Show("Full screen left");
    return true;
}

QSize WindowPlacement::Available() const {
    const QScreen* screen = Window.screen() ? Window.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return Minimum;
    // What the window manager's frame takes around the window.
    const QSize frame = Window.frameGeometry().size() - Window.size();
    // The result is a size without the frame, as resize takes it: a 1920 x 1040 area and a frame
    // adding 2 x 32 leave 1918 x 1008. Before the window is first shown the frame may still count
    // as nothing.
    return screen->availableGeometry().size() - frame;
}

void WindowPlacement::Apply(QSize size) {
    if (FullScreen() || Window.isMaximized())
        return;
    const QSize available = Available();
    // The minimum is applied last, so it wins on a screen too small for it.
    size = size.boundedTo(available).expandedTo(Minimum);
    if (size == Window.size())
        return;
    Window.resize(size);
    // Kept on its screen: a window grown past the screen's edge is moved back onto it.
    if (const QScreen* screen = Window.screen()) {
        const QRect area = screen->availableGeometry();
        const QRect frame = Window.frameGeometry();
        // Qt's right() is left + width - 1, hence the + 1. In an area from 0 to 1919, a frame 1000
        // wide at 1200 moves to 920. The max keeps clamp's upper bound from falling below its
        // lower one, so a frame wider than the area sits at its left edge.
        const QPoint moved(std::clamp(frame.left(), area.left(),
                                      std::max(area.left(), area.right() + 1 - frame.width())),
                           std::clamp(frame.top(), area.top(),
                                      std::max(area.top(), area.bottom() + 1 - frame.height())));
        if (moved != frame.topLeft())
            Window.move(moved);
    }
}

void WindowPlacement::Restore() {
    if (const std::optional<QSize> size = Settings.WindowSize())
        Apply(*size);
}

void WindowPlacement::Opened(const QString& path, unsigned channels, QSize channel_size) {
    // Still under the previous set's path, so that set keeps the size it was viewed at.
    Remember();
    OnShow = path;
    for (const ViewerSettings::RecentSet& set : Settings.Recent())
        if (set.path == path && set.window.isValid()) {
            Apply(set.window);
            return;
        }
    // The difference of window and panel is what surrounds the video. Only a side that is too
    // short grows: a 1000 x 900 window and a fitted 1400 x 800 give 1400 x 900.
    const QSize fitted =
        Fitted(channels, channel_size, Window.size() - Panel.size(), Available(), Minimum);
    // A window the user made as large as the set needs, or larger, is left as it is.
    if (fitted.width() > Window.width() || fitted.height() > Window.height())
        Apply(fitted.expandedTo(Window.size()));
}

void WindowPlacement::Remember() {
    // Full screen says nothing of the size the window is wanted at.
    const QSize size =
        FullScreen() || Window.isMaximized() ? Window.normalGeometry().size() : Window.size();
    // Without a valid normal size, what was saved before stays.
    if (!size.isValid())
        return;
    Settings.SetWindowSize(size);
    // Empty until a first set is opened; then only the size for the next start is kept.
    if (!OnShow.isEmpty())
        Settings.SetSetWindow(OnShow, size);
    // A failed write is only logged, so opening a set or closing goes on.
    if (const QString error = Settings.Save(); !error.isEmpty())
        LogText(error.toStdString());
}

QSize WindowPlacement::Fitted(unsigned channels, QSize channel_size, QSize chrome, QSize available,
                              QSize minimum) {
    if (channels == 0 || channel_size.isEmpty())
        return minimum;
    // Rounding the root up gives at least as many columns as rows: 5 channels make 3 columns and
    // (5 + 2) / 3 = 2 rows.
    const auto columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(channels))));
    const int rows = (static_cast<int>(channels) + columns - 1) / columns;
    const QSize panel(columns * channel_size.width(), rows * channel_size.height());
    // Never larger than the screen has room for: the channels then shown smaller, alike.
    const QSize room = available - chrome;
    // For 16 channels of 352 x 288 the panel is 1408 x 1152; with room for 1280 x 900 it shrinks
    // to 1100 x 900. The floor of 1 x 1 covers chrome that takes up all the available space.
    QSize shown = panel;
    if (shown.width() > room.width() || shown.height() > room.height())
        shown = panel.scaled(room.expandedTo(QSize(1, 1)), Qt::KeepAspectRatio);
    return (shown + chrome).boundedTo(available).expandedTo(minimum);
}
