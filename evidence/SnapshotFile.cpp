/*
 * Gives WholeFile the plain name for number 1 and one from SnapshotNames::Numbered for any other
 * number.
 */
#include "SnapshotFile.h"

#include "SnapshotNames.h"

SnapshotFile::Result SnapshotFile::Write(const QString& folder, const QString& name,
                                         const QByteArray& bytes) {
    return WholeFile::WriteNew(
        folder,
        [&name](int number) { return number == 1 ? name : SnapshotNames::Numbered(name, number); },
        bytes);
}
