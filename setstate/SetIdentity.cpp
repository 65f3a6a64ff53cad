#include "SetIdentity.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>

namespace {

// Names what is hashed, so that a different choice of bytes later never yields the same names.
constexpr char kScheme[] = "tessarline set identity 1";
constexpr char kFilesScheme[] = "tessarline set of files identity 1";

} // namespace

SetIdentity::Result SetIdentity::Of(const QString& path) {
    const QString shown = QDir::toNativeSeparators(path);
    if (!QFileInfo(path).isFile())
        return {{}, "Cannot read " + shown + ": not a file"};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {{}, "Cannot read " + shown + ": " + file.errorString()};
    const qint64 size = file.size();

    // BLAKE2b rather than SHA-256: Qt's own SHA-256 takes about 20 ms for the 2 MiB read here,
    // a noticeable part of opening a set; BLAKE2b a third of that, and is as strong.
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
        if (!file.seek(start) || file.read(buffer.data(), length) != length)
            return {{}, "Cannot read " + shown + ": " + file.errorString()};
        hash.addData(QByteArrayView(buffer.constData(), length));
    }
    return {QString::fromLatin1(hash.result().toHex().left(kDigits)), {}};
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
