#include "SetIdentity.h"

#include "BoundedFile.h"
#include "NativeName.h"

#include <QCryptographicHash>
#include <QDir>
#include <QtEndian>
#include <algorithm>
#include <exception>

namespace {

// Names what is hashed, so that a different choice of bytes later never yields the same names.
constexpr char kScheme[] = "tessarline set identity 1";
constexpr char kFilesScheme[] = "tessarline set of files identity 1";

} // namespace

SetIdentity::Result SetIdentity::Of(const QString& path) {
    const QString shown = QDir::toNativeSeparators(NativeName::Shown(path));
    try {
        // The set may be reached through a link; a FIFO or a device at its name is never read.
        BoundedFile file(path, BoundedFile::Links::Follow);
        if (file.State() == BoundedFile::Status::Missing ||
            file.State() == BoundedFile::Status::NotAFile)
            return {{}, "Cannot read " + shown + ": not a file"};
        if (file.State() != BoundedFile::Status::Open)
            return {{}, "Cannot read " + shown + ": " + file.Problem()};
        const qint64 size = file.Size();

        // BLAKE2b rather than SHA-256: Qt's own SHA-256 takes about 20 ms for the 2 MiB read
        // here, a noticeable part of opening a set; BLAKE2b a third of that, and is as strong.
        QCryptographicHash hash(QCryptographicHash::Blake2b_256);
        hash.addData(QByteArrayView(kScheme));
        const quint64 size_le = qToLittleEndian(static_cast<quint64>(size));
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(&size_le), sizeof size_le));

        // The first kEdgeBytes, then the last kEdgeBytes not already read.
        const qint64 head = std::min(size, kEdgeBytes);
        const qint64 tail_start = std::max(head, size - kEdgeBytes);
        QByteArray buffer(static_cast<qsizetype>(kEdgeBytes), Qt::Uninitialized);
        for (const auto& [start, length] :
             {std::pair{qint64{0}, head}, {tail_start, size - tail_start}}) {
            if (length == 0)
                continue;
            if (!file.ReadAt(start, buffer.data(), length))
                return {{}, "Cannot read " + shown + ": " + file.Problem()};
            hash.addData(QByteArrayView(buffer.constData(), length));
        }
        return {QString::fromLatin1(hash.result().toHex().left(kDigits)), {}};
    } catch (const std::exception& error) {
        // Called on the UI thread: nothing may reach its event loop.
        return {{}, "Cannot read " + shown + ": " + QString::fromLocal8Bit(error.what())};
    }
}

SetIdentity::Result SetIdentity::OfFiles(const QStringList& paths) {
    if (paths.isEmpty())
        return {{}, "Cannot identify a set of no files"};
    if (paths.size() == 1)
        return Of(paths.front());
    QCryptographicHash hash(QCryptographicHash::Blake2b_256);
    hash.addData(QByteArrayView(kFilesScheme));
    for (const QString& path : paths) {
        const Result file = Of(path);
        if (!file.error.isEmpty())
            return file;
        // Identities have a fixed length, so the sequence needs no separators.
        hash.addData(file.identity.toLatin1());
    }
    return {QString::fromLatin1(hash.result().toHex().left(kDigits)), {}};
}

bool SetIdentity::IsIdentity(const QString& text) {
    return text.size() == kDigits && std::all_of(text.begin(), text.end(), [](QChar c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}
