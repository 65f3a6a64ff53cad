#include "AtomicFile.h"

#include <QDir>
#include <QSaveFile>

QString AtomicFile::Write(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    // A failed write makes commit fail too, and commit then removes the temporary file.
    if (file.open(QIODevice::WriteOnly)) {
        file.write(bytes);
        if (file.commit())
            return {};
    }
    return "Could not write " + QDir::toNativeSeparators(path) + ": " + file.errorString();
}
