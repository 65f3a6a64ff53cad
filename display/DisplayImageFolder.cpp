/*
 * Probes each candidate for the five base file names that TPlayerDisplay::LoadImages reads, so a
 * folder lacking even one is passed over whole.
 */
#include "DisplayImageFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

// Tests existence only; whether a file decodes as PNG shows up later, in LoadImages. The optional
// @2x twins are not required here.
bool HoldsImages(const QString& folder) {
    for (const char* name :
         {"btnclick.png", "btnnormal.png", "btnover.png", "display.png", "play.png"})
        if (!QFileInfo::exists(folder + QLatin1String(name)))
            return false;
    return true;
}

// cleanPath folds ".." parts and drops a trailing slash, so "/a/bin/../share/" becomes
// "/a/share/".
QString WithSeparator(const QString& folder) {
    return QDir::cleanPath(folder) + QLatin1Char('/');
}

} // namespace

QString DisplayImageFolder() {
    return DisplayImageFolder(QCoreApplication::applicationDirPath());
}

QString DisplayImageFolder(const QString& executable_folder_path) {
    const QString executable_folder = WithSeparator(executable_folder_path);
    const QString candidates[] = {
        executable_folder,
        WithSeparator(executable_folder + QStringLiteral(TESSARLINE_DATA_FROM_BIN)),
        WithSeparator(QStringLiteral(TESSARLINE_INSTALLED_DATA)),
    };
    for (const QString& folder : candidates)
        if (HoldsImages(folder))
            return folder;
    return executable_folder;
}
