// Finds the folder that holds the transport strip's images. UI thread or any thread after
// the application object exists.
#pragma once

#include <QString>

// The executable's folder when the images lie there (a build tree), else the installed data
// folder beside the program's prefix, else the data folder the program was configured for.
// The result ends with a separator, ready for TPlayerDisplay::LoadImages. When no candidate
// holds the images the executable's folder is returned, so that loading names the file missing.
QString DisplayImageFolder();
// The same search for a program living in `executable_folder`.
QString DisplayImageFolder(const QString& executable_folder);
