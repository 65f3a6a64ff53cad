#include "SetStateStore.h"

#include "SetIdentity.h"
#include "SetStateFile.h"

#include <QDir>
#include <QFile>
#include <utility>

namespace {

QString NotAnIdentity(const QString& identity) {
    return "Not the identity of a set: \"" + identity + "\"";
}

} // namespace

SetStateStore::SetStateStore(QString data_folder) : data_folder_(std::move(data_folder)) {}

QString SetStateStore::Folder() const {
    return QDir(data_folder_).filePath("sets");
}

QString SetStateStore::PathFor(const QString& identity) const {
    return QDir(Folder()).filePath(identity + ".json");
}

std::optional<SetState> SetStateStore::Load(const QString& identity) const {
    if (!SetIdentity::IsIdentity(identity))
        return std::nullopt;
    return SetStateFile::Read(PathFor(identity));
}

QString SetStateStore::Save(const QString& identity, const SetState& state) const {
    if (!SetIdentity::IsIdentity(identity))
        return NotAnIdentity(identity);
    if (!QDir().mkpath(Folder()))
        return "Could not make the folder " + QDir::toNativeSeparators(Folder());
    return SetStateFile::Write(PathFor(identity), state);
}

QString SetStateStore::Forget(const QString& identity) const {
    if (!SetIdentity::IsIdentity(identity))
        return NotAnIdentity(identity);
    QFile file(PathFor(identity));
    if (!file.exists() || file.remove())
        return {};
    return "Could not remove " + QDir::toNativeSeparators(file.fileName()) + ": " +
           file.errorString();
}
