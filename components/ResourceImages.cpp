#include "ResourceImages.h"

// The faces are compiled into this static library; its resources register on first use.
// (Resource registration must be named outside any namespace.)
static void RegisterFaces() {
    static const bool registered = [] {
        Q_INIT_RESOURCE(faces);
        return true;
    }();
    Q_UNUSED(registered);
}

QString FacePath(Face face) {
    RegisterFaces();
    switch (face) {
    case Face::FolderOpen:
        return QStringLiteral(":/tessarline/faces/FolderOpen.png");
    case Face::FolderOpenH:
        return QStringLiteral(":/tessarline/faces/FolderOpenH.png");
    case Face::Gear:
        return QStringLiteral(":/tessarline/faces/Gear.png");
    case Face::GearH:
        return QStringLiteral(":/tessarline/faces/GearH.png");
    }
    return {};
}

QString ResourceImagePath(qint64 id) {
    RegisterFaces();
    return QStringLiteral(":/rcdata/%1").arg(id);
}
