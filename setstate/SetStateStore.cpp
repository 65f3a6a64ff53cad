#include "SetStateStore.h"

#include "AtomicFile.h"
#include "BoundedFile.h"
#include "FileDescriptor.h"
#include "LogSafeText.h"
#include "Logger.h"
#include "NativeName.h"
#include "SetIdentity.h"
#include "SetStateFile.h"
#include "SetStateMerge.h"
#include "WholeFile.h"

#include <QDir>
#include <cerrno>
#include <exception>
#include <fcntl.h>
#include <sys/file.h>
#include <utility>

namespace {

QString NotAnIdentity(const QString& identity) {
    return "Not the identity of a set: \"" + identity + "\"";
}

QString Shown(const QString& path) {
    return QDir::toNativeSeparators(NativeName::Shown(path));
}

// An exclusive lock on the folder for the object's life, which every store of every viewer takes
// to read, merge and write a state, so that no two merges of one set cross. Where the folder
// cannot be locked the write goes ahead unlocked: the file is still written whole.
class FolderLock {
public:
    explicit FolderLock(const QString& folder)
        : fd_(::open(NativeName::Encode(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        while (fd_.valid() && ::flock(fd_.get(), LOCK_EX) != 0 && errno == EINTR) {
        }
    }

private:
    FileDescriptor fd_; // closing it releases the lock
};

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
        std::optional<SetState> state = SetStateFile::Read(PathFor(identity));
        const SetState seen = state.value_or(SetState{});
        std::lock_guard lock(mutex_);
        known_[identity] = {seen, seen, {}};
        return state;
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
        std::lock_guard lock(mutex_);
        const FolderLock folder_lock(Folder());
        Known& known = known_[identity];
        // What the file holds now: what this store wrote last, or what another viewer wrote
        // since. A file that is not a state of ours is replaced as it would be without one.
        SetState theirs = known.on_disk;
        const BoundedFile::Whole now =
            BoundedFile::Read(path, BoundedFile::Links::Refuse, SetStateFile::kMaxFileBytes);
        if (now.status != BoundedFile::Status::Open) {
            theirs = known.seen;
        } else if (known.bytes.isEmpty() || now.bytes != known.bytes) {
            SetStateFile::Parsed parsed = SetStateFile::Parse(now.bytes);
            theirs = parsed.problem.isEmpty() ? std::move(parsed.state) : known.seen;
        }
        SetState merged = SetStateMerge::Merge(known.seen, state, theirs);
        QByteArray bytes = SetStateFile::Json(merged);
        const QString error = AtomicFile::Write(path, bytes);
        if (error.isEmpty())
            known = {state, std::move(merged), std::move(bytes)};
        return error;
    } catch (const std::exception& error) {
        return "Could not write " + Shown(path) + ": " + QString::fromLocal8Bit(error.what());
    }
}

QString SetStateStore::Forget(const QString& identity) const {
    if (!SetIdentity::IsIdentity(identity))
        return NotAnIdentity(identity);
    const QString path = PathFor(identity);
    try {
        std::lock_guard lock(mutex_);
        known_.erase(identity);
        const QString error = WholeFile::Remove(path);
        return error.isEmpty() ? error : "Could not remove " + Shown(path) + ": " + error;
    } catch (const std::exception& error) {
        return "Could not remove " + Shown(path) + ": " + QString::fromLocal8Bit(error.what());
    }
}
