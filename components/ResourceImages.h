// Where the program's built-in images live: named button faces and images by integer
// identifier. Functions are thread-safe.
#pragma once

#include <QString>
#include <QtGlobal>

// The faces of the main window's image buttons.
enum class Face { FolderOpen, FolderOpenH, Gear, GearH };

// The Qt resource path of a face, e.g. ":/tessarline/faces/FolderOpen.png".
QString FacePath(Face face);

// Images by integer identifier live at ":/rcdata/<id>". A button that loads its faces by
// identifier reads id (normal), id + 1 (pressed) and id + 2 (hover).
QString ResourceImagePath(qint64 id);

// Identifiers of the built-in face sets.
inline constexpr int kFolderOpenFacesId = 100; // FolderOpen, FolderOpen, FolderOpenH
inline constexpr int kGearFacesId = 110;       // Gear, Gear, GearH
