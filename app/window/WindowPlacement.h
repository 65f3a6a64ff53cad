// Where the main window stands and how large it is: full screen on F11 or F and back (Esc too,
// once no cell is enlarged), a set opened at the size it was last viewed at or else grown to show
// its channels at their own size, within the screen, and the size kept for the next start.
// UI thread only (not thread-safe).
#pragma once

#include <QSize>
#include <QString>

class CommandRouter;
class OnScreenMessage;
class QWidget;
class ViewerSettings;

class WindowPlacement {
public:
    // window: the main window, designed at minimum; panel: the video panel in it.
    WindowPlacement(QWidget& window, const QWidget& panel, ViewerSettings& settings,
                    OnScreenMessage& message, QSize minimum);

    void Bind(CommandRouter& router);
    void ToggleFullScreen();
    // False when the window was not full screen.
    bool LeaveFullScreen();
    bool FullScreen() const;

    // At the start: the size the window had when it last closed.
    void Restore();
    // The set at path opened, of channels of channel_size each: the size it was last viewed at,
    // or else grown to the size that shows them at their own size.
    void Opened(const QString& path, unsigned channels, QSize channel_size);
    // Keeps the window's size with the set on show and for the next start, and writes it.
    void Remember();

    // The window's size that shows channels of channel_size each at their own size, in a grid
    // near square, given what the window adds around the video panel (chrome), within available
    // and never below minimum.
    static QSize Fitted(unsigned channels, QSize channel_size, QSize chrome, QSize available,
                        QSize minimum);

private:
    // Resizes the window, unless full screen or maximised, and keeps it on its screen.
    void Apply(QSize size);
    QSize Available() const;

    QWidget& Window;
    const QWidget& Panel;
    ViewerSettings& Settings;
    OnScreenMessage& Message;
    const QSize Minimum;
    QString OnShow; // the set on show, as opened
};
