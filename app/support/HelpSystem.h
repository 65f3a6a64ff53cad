// Shows the viewer's help: a "Tessarline.chm" beside the program when there is one, otherwise our
// HTML help in the desktop's browser. UI thread only.
#pragma once

#include <QString>
#include <QUrl>

class HelpSystem {
public:
    // The help page for a help context, or an empty URL when no help is installed.
    // program_folder is the folder of the executable.
    static QUrl TopicUrl(const QString& program_folder, int context);
    // Opens the topic of a help context; false when there is no help or no viewer for it.
    static bool ShowTopic(int context);
};
