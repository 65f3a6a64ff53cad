// Draws the faces of the main window's image buttons: an open folder (48 x 48) and a gear
// (24 x 24), each in a normal and a highlighted look. Not thread-safe (QPainter).
#pragma once

#include "ArtStyle.h"

namespace art {

QImage DrawFolderOpen(bool highlighted);
QImage DrawGear(bool highlighted);

} // namespace art
