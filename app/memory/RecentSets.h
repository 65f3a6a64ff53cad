// The sets opened last, as a player's recent files: a menu of the last ten, newest first, kept in
// the viewer's settings; choosing one opens it again, and one that is no longer there is refused
// with a message, the set on show kept. UI thread only (not thread-safe).
#pragma once

#include <QString>
#include <functional>
#include <string>

class CommandRouter;
class OnScreenMessage;
class QMenu;
class QWidget;
class ViewerSettings;

class RecentSets {
public:
    // open: opens a set by its file name in the file system's encoding, as the window does.
    RecentSets(ViewerSettings& settings, OnScreenMessage& message, QWidget& window,
               std::function<bool(const std::string&)> open);

    void Bind(CommandRouter& router);
    // A set opened from file_name is on show: it heads the list, which is written.
    void Opened(const std::string& file_name);
    // Opens the index-th set of the list, or refuses one that is no longer there.
    void Choose(std::size_t index);
    // The list's entries, each with its index as its data; one that says the list is empty
    // otherwise.
    void Fill(QMenu& menu) const;
    // An entry as the menu shows it: the file's name, then its folder.
    static QString EntryText(const QString& path);

private:
    void ShowMenu();

    ViewerSettings& Settings;
    OnScreenMessage& Message;
    QWidget& Window;
    const std::function<bool(const std::string&)> Open;
};
