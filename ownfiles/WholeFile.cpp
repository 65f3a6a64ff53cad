#include "WholeFile.h"

#include "FileDescriptor.h"
#include "NativeName.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

QString Reason(int error) {
    return QString::fromStdString(std::error_code(error, std::system_category()).message());
}

WholeFile::Result Failed(int error) {
    const bool no_space = error == ENOSPC || error == EDQUOT;
    return {no_space ? WholeFile::Outcome::NoSpace : WholeFile::Outcome::CannotWrite,
            {},
            Reason(error)};
}

// The folder a path lies in, opened so that every name after it is looked up there and nowhere
// else, and the path's last part as bytes.
struct Place {
    explicit Place(const QString& path)
        : Place(QFileInfo(path).path(), QFileInfo(path).fileName()) {}
    Place(const QString& folder_path, const QString& entry)
        : folder(::open(NativeName::Encode(folder_path).constData(),
                        O_RDONLY | O_DIRECTORY | O_CLOEXEC)),
          open_error(folder.valid() ? 0 : errno), folder_path(folder_path), name(entry) {}

    // Makes the names just changed in the folder survive a crash, not only the bytes behind them.
    void Sync() const { ::fsync(folder.get()); }
    QString PathOf(const QString& entry) const { return folder_path + '/' + entry; }

    FileDescriptor folder;
    int open_error = 0;
    QString folder_path;
    QString name;
};

// A file under a fresh hidden name in the folder; removed again unless it took its name.
class TemporaryFile {
public:
    explicit TemporaryFile(const Place& place) : place_(place) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            name_ = QString(".tessarline-%1.part")
                        .arg(QRandomGenerator::global()->generate64(), 16, 16, QChar('0'))
                        .toLatin1();
            // 0666 less the user's umask: the file gets the permissions any new file would.
            fd_ = FileDescriptor(::openat(place_.folder.get(), name_.constData(),
                                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                          0666));
            error_ = fd_.valid() ? 0 : errno;
            if (error_ != EEXIST)
                break;
        }
    }
    ~TemporaryFile() {
        fd_.Close();
        if (!kept_)
            ::unlinkat(place_.folder.get(), name_.constData(), 0);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // 0, or the errno of the call that failed: opening, any write, the sync or the close.
    int Write(const QByteArray& bytes, std::optional<mode_t> mode) {
        if (!fd_.valid())
            return error_;
        for (qsizetype written = 0; written < bytes.size();) {
            const ssize_t step = ::write(fd_.get(), bytes.constData() + written,
                                         static_cast<std::size_t>(bytes.size() - written));
            if (step < 0 && errno == EINTR)
                continue;
            if (step < 0)
                return errno;
            if (step == 0)
                return EIO; // a regular file that takes nothing would take nothing forever
            written += step;
        }
        if (mode && ::fchmod(fd_.get(), *mode) != 0)
            return errno;
        if (::fsync(fd_.get()) != 0)
            return errno;
        return fd_.Close();
    }
    const QByteArray& Name() const { return name_; }
    void Keep() { kept_ = true; }

private:
    const Place& place_;
    QByteArray name_;
    FileDescriptor fd_;
    int error_ = 0;
    bool kept_ = false;
};

// Renames from to to within the folder only when no entry has the name to: 0, or the errno.
// Where the file system cannot rename so, a hard link does the same; neither copies.
int RenameWithoutReplacing(int folder, const char* from, const char* to) {
    if (::renameat2(folder, from, folder, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    if (::linkat(folder, from, folder, to, 0) != 0)
        return errno;
    ::unlinkat(folder, from, 0);
    return 0;
}

// Renames the entry from to the first free name name_for gives.
WholeFile::Result TakeFreeName(const Place& place, const char* from,
                               const WholeFile::NameFor& name_for) {
    for (int number = 1; number <= WholeFile::kMaxNumber; ++number) {
        const QString name = name_for(number);
        const int error =
            RenameWithoutReplacing(place.folder.get(), from, NativeName::Encode(name).constData());
        if (error == 0) {
            place.Sync();
            return {WholeFile::Outcome::Written, place.PathOf(name), {}};
        }
        if (error != EEXIST)
            return Failed(error);
    }
    return {WholeFile::Outcome::CannotWrite,
            {},
            "Every numbered name of " + NativeName::Shown(name_for(1)) + " is taken"};
}

// The permissions of the regular file at the place, when there is one.
std::optional<mode_t> ModeOf(const Place& place) {
    struct stat status {};
    if (::fstatat(place.folder.get(), NativeName::Encode(place.name).constData(), &status,
                  AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(status.st_mode))
        return std::nullopt;
    return status.st_mode & 07777;
}

} // namespace

WholeFile::Result WholeFile::Replace(const QString& path, const QByteArray& bytes) {
    const Place place(path);
    if (!place.folder.valid())
        return Failed(place.open_error);
    TemporaryFile file(place);
    if (const int error = file.Write(bytes, ModeOf(place)); error != 0)
        return Failed(error);
    // A rename replaces the entry itself: a link there is gone, what it pointed to untouched.
    if (::renameat(place.folder.get(), file.Name().constData(), place.folder.get(),
                   NativeName::Encode(place.name).constData()) != 0)
        return Failed(errno);
    file.Keep();
    place.Sync();
    return {Outcome::Written, path, {}};
}

WholeFile::Result WholeFile::WriteNew(const QString& folder, const NameFor& name_for,
                                      const QByteArray& bytes) {
    const Place place(folder, {});
    if (!place.folder.valid())
        return Failed(place.open_error);
    TemporaryFile file(place);
    if (const int error = file.Write(bytes, std::nullopt); error != 0)
        return Failed(error);
    Result result = TakeFreeName(place, file.Name().constData(), name_for);
    if (result.Written())
        file.Keep();
    return result;
}

WholeFile::Result WholeFile::MoveAside(const QString& path, const NameFor& name_for) {
    const Place place(path);
    if (!place.folder.valid())
        return Failed(place.open_error);
    return TakeFreeName(place, NativeName::Encode(place.name).constData(), name_for);
}

QString WholeFile::Remove(const QString& path) {
    const Place place(path);
    if (!place.folder.valid())
        return place.open_error == ENOENT ? QString() : Reason(place.open_error);
    if (::unlinkat(place.folder.get(), NativeName::Encode(place.name).constData(), 0) != 0 &&
        errno != ENOENT)
        return Reason(errno);
    place.Sync();
    return {};
}
