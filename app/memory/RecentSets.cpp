/*
 * Offers the recent sets kept in the settings as a menu and opens the one chosen. ShowMenu has
 * Fill give each set's entry its list index, and Choose turns that index back into a path, checks
 * that it exists and hands it to the open callback. Within this class only Opened changes the
 * list.
 */
#include "RecentSets.h"

#include "CommandRouter.h"
#include "Logger.h"
#include "NativeName.h"
#include "OnScreenMessage.h"
#include "ViewerSettings.h"

#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QWidget>
#include <filesystem>

RecentSets::RecentSets(ViewerSettings& settings, OnScreenMessage& message, QWidget& window,
                       std::function<bool(const std::string&)> open)
    : Settings(settings), Message(message), Window(window), Open(std::move(open)) {}

void RecentSets::Bind(CommandRouter& router) {
    router.Bind(KeyAction::RecentSets, [this](const auto&) { ShowMenu(); });
}

// A list that cannot be saved is only logged; the user is not interrupted.
void RecentSets::Opened(const std::string& file_name) {
    Settings.Opened(NativeName::Decode(file_name));
    if (const QString error = Settings.Save(); !error.isEmpty())
        LogText(error.toStdString());
}

QString RecentSets::EntryText(const QString& path) {
    const QFileInfo info(NativeName::Shown(path));
    return info.fileName() + "   " + QDir::toNativeSeparators(info.path());
}

void RecentSets::Choose(std::size_t index) {
    if (index >= Settings.Recent().size())
        return;
    const QString path = Settings.Recent()[index].path;
    const std::string file_name = NativeName::Encode(path).toStdString();
    std::error_code error;
    // Given an error code, exists does not throw; a check that fails returns false and so counts
    // as no longer there.
    if (!std::filesystem::exists(file_name, error)) {
        LogText(("Recent set no longer there: " + NativeName::Shown(path)).toStdString());
        Message.Show(QFileInfo(NativeName::Shown(path)).fileName() + " is no longer there");
        return;
    }
    Open(file_name);
}

void RecentSets::Fill(QMenu& menu) const {
    const auto& sets = Settings.Recent();
    if (sets.empty()) {
        menu.addAction(QMenu::tr("No set opened yet"))->setEnabled(false);
        return;
    }
    // The ampersand marks the key: indexes 0 to 8 answer to 1 to 9, and the tenth entry, at index
    // 9, to 0.
    for (std::size_t i = 0; i < sets.size(); ++i) {
        // Numbered as players number them, so that a digit chooses one.
        const QString number = i < 9 ? QString("&%1  ").arg(i + 1) : QString("1&0 ");
        menu.addAction(number + EntryText(sets[i].path))->setData(static_cast<qulonglong>(i));
    }
}

void RecentSets::ShowMenu() {
    QMenu menu(&Window);
    menu.setObjectName("RecentSetsMenu");
    Fill(menu);
    // The command may come while the pointer is outside the window; the menu then opens at the
    // window's centre.
    const QPoint pointer = QCursor::pos();
    // Opened once the menu is gone, rather than from inside its loop.
    const QAction* chosen = menu.exec(Window.rect().contains(Window.mapFromGlobal(pointer))
                                          ? pointer
                                          : Window.mapToGlobal(Window.rect().center()));
    // A dismissed menu gives null, and the entry for an empty list carries no data, so neither
    // reaches Choose.
    if (chosen && chosen->data().isValid())
        Choose(chosen->data().toULongLong());
}
