#include "HelpSystem.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

namespace {

// Help contexts and the anchors of their topics in the HTML help.
QString anchorFor(int context) {
    switch (context) {
    case 101:
        return "main-window";
    default:
        return {};
    }
}

} // namespace

QUrl HelpSystem::TopicUrl(const QString& program_folder, int context) {
    const QDir folder(program_folder);
    const QString chm = folder.filePath("Tessarline.chm");
    if (QFileInfo(chm).isFile())
        return QUrl::fromLocalFile(QFileInfo(chm).canonicalFilePath());
    // Beside the program in a build, under the data folder when installed.
    for (const QString& candidate : {folder.filePath("help/index.html"),
                                     folder.filePath("../share/tessarline/help/index.html")}) {
        if (QFileInfo(candidate).isFile()) {
            QUrl url = QUrl::fromLocalFile(QFileInfo(candidate).canonicalFilePath());
            url.setFragment(anchorFor(context));
            return url;
        }
    }
    return {};
}

bool HelpSystem::ShowTopic(int context) {
    const QUrl url = TopicUrl(QCoreApplication::applicationDirPath(), context);
    return !url.isEmpty() && QDesktopServices::openUrl(url);
}
