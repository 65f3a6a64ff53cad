#include "AtomicFile.h"

#include <QDir>
#include <QSaveFile>
#include <cerrno>

QString AtomicFile::Write(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    const QString failed = "Could not write " + QDir::toNativeSeparators(path) + ": ";
    if (!file.open(QIODevice::WriteOnly))
        return failed + file.errorString();
    // A write cut short (a full disk) must not reach commit: Qt does not always remember that it
    // failed, nor why, and commit would then put the cut file in place of the previous one.
    errno = 0;
    if (file.write(bytes) != bytes.size()) {
        const QString reason = errno != 0 ? qt_error_string(errno) : file.errorString();
        file.cancelWriting();
        return failed + reason;
    }
    if (!file.commit())
        return failed + file.errorString();
    return {};
}
