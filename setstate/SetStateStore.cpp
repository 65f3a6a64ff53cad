#include "SetStateStore.h"

#include "AtomicFile.h"
#include "LogSafeText.h"
#include "Logger.h"
#include "NativeName.h"
#include "SetIdentity.h"
#include "SetStateFile.h"
#include "WholeFile.h"

#include <QDir>
#include <exception>
#include <utility>

namespace {

QString NotAnIdentity(const QString& identity) {
    return "Not the identity of a set: \"" + identity + "\"";
}

QString Shown(const QString& path) {
    return QDir::toNativeSeparators(NativeName::Shown(path));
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
    try {
        return SetStateFile::Read(PathFor(identity));
    } catch (const std::exception& error) {
        // Loaded on the UI thread: nothing may reach its event loop.
        LogText(LogSafeText("Could not read the remembered state " +
                            Shown(PathFor(identity)).toStdString() + ": " + error.what()));
        return std::nullopt;
    }
}

QString SetStateStore::Save(const QString& identity, const SetState& state) const {
    if (!SetIdentity::IsIdentity(identity))
        return NotAnIdentity(identity);
    const QString path = PathFor(identity);
    try {
        if (!QDir().mkpath(Folder()))
            return "Could not make the folder " + QDir::toNativeSeparators(Folder());
        return AtomicFile::Write(path, SetStateFile::Json(state));
    } catch (const std::exception& error) {
        return "Could not write " + Shown(path) + ": " + QString::fromLocal8Bit(error.what());
    }
}

QString SetStateStore::Forget(const QString& identity) const {
    if (!SetIdentity::IsIdentity(identity))
        return NotAnIdentity(identity);
    const QString path = PathFor(identity);
    try {
        const QString error = WholeFile::Remove(path);
        return error.isEmpty() ? error : "Could not remove " + Shown(path) + ": " + error;
    } catch (const std::exception& error) {
        return "Could not remove " + Shown(path) + ": " + QString::fromLocal8Bit(error.what());
    }
}
