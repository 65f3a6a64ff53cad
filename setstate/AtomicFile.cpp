/*
 * Passes the write to WholeFile::Replace and, on failure, turns its reason into one line naming
 * the path.
 */
#include "AtomicFile.h"

#include "NativeName.h"
#include "WholeFile.h"

#include <QDir>

QString AtomicFile::Write(const QString& path, const QByteArray& bytes) {
    const WholeFile::Result result = WholeFile::Replace(path, bytes);
    if (result.Written())
        return {};
    return "Could not write " + QDir::toNativeSeparators(NativeName::Shown(path)) + ": " +
           result.reason;
}
