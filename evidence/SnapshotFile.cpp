#include "SnapshotFile.h"

#include "SnapshotNames.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Far more same-named files than one instant gets snapshots: past this something else is wrong.
constexpr int kMaxNumber = 10000;

QString SystemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

SnapshotFile::Result Failed(int error, const QString& reason) {
    const bool no_space = error == ENOSPC || error == EDQUOT;
    return {
        no_space ? SnapshotFile::Outcome::NoSpace : SnapshotFile::Outcome::CannotWrite, {}, reason};
}

// A file under a fresh hidden name that no snapshot keeps; removed again unless renamed.
class PartFile {
public:
    explicit PartFile(const QDir& dir) {
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            path = dir.filePath(
                QString(".tessarline-%1.part")
                    .arg(QRandomGenerator::global()->generate64(), 16, 16, QChar('0')));
            // 0666 less the user's umask: the picture gets the permissions any new file would.
            fd = ::open(QFile::encodeName(path).constData(),
                        O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            open_error = fd < 0 ? errno : 0;
            if (open_error != EEXIST)
                break;
        }
    }
    ~PartFile() {
        Close();
        if (!kept)
            ::unlink(QFile::encodeName(path).constData());
    }
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    // 0, or the errno of the failing call.
    int Write(const QByteArray& bytes) {
        qsizetype written = 0;
        while (written < bytes.size()) {
            const ssize_t step = ::write(fd, bytes.constData() + written,
                                         static_cast<std::size_t>(bytes.size() - written));
            if (step < 0 && errno == EINTR)
                continue;
            if (step < 0)
                return errno;
            written += step;
        }
        return ::fsync(fd) == 0 ? 0 : errno;
    }
    int Close() {
        const int result = fd >= 0 && ::close(fd) != 0 ? errno : 0;
        fd = -1;
        return result;
    }

    QString path;
    int fd = -1;
    int open_error = 0; // errno of the last open that failed
    bool kept = false;
};

// Makes the new name itself survive a crash, not only the bytes behind it.
void SyncFolder(const QString& folder) {
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

SnapshotFile::Result SnapshotFile::Write(const QString& folder, const QString& name,
                                         const QByteArray& bytes) {
    const QDir dir(folder);
    PartFile part(dir);
    if (part.fd < 0)
        return Failed(part.open_error, SystemReason(part.open_error));
    if (const int error = part.Write(bytes); error != 0)
        return Failed(error, SystemReason(error));
    if (const int error = part.Close(); error != 0)
        return Failed(error, SystemReason(error));
    for (int number = 1; number <= kMaxNumber; ++number) {
        const QString path =
            dir.filePath(number == 1 ? name : SnapshotNames::Numbered(name, number));
        if (QFile::exists(path))
            continue;
        // Renaming never replaces a file: one made since the look above sends us to the next.
        if (QFile::rename(part.path, path)) {
            part.kept = true;
            SyncFolder(folder);
            return {Outcome::Written, path, {}};
        }
        if (!QFile::exists(path))
            return Failed(0, "Cannot rename " + part.path + " to " + path);
    }
    return Failed(0, "Every numbered name of " + name + " is taken");
}
