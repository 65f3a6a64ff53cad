#include "FileHash.h"

#include <QCryptographicHash>
#include <QFile>
#include <fcntl.h>

FileHash::Result FileHash::Sha256(const QString& path, const std::atomic<bool>* cancel,
                                  const std::function<void(qint64 bytes)>& progress) {
    Result result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        result.error = file.errorString();
        return result;
    }
    // Read once from start to end: the kernel may read ahead and drop behind.
    ::posix_fadvise(file.handle(), 0, 0, POSIX_FADV_SEQUENTIAL);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray chunk(kChunkBytes, Qt::Uninitialized);
    for (;;) {
        if (cancel && cancel->load(std::memory_order_relaxed)) {
            result.error = "cancelled";
            return result;
        }
        const qint64 read = file.read(chunk.data(), kChunkBytes);
        if (read < 0) {
            result.error = file.errorString();
            return result;
        }
        if (read == 0)
            break;
        hash.addData(QByteArrayView(chunk.constData(), read));
        result.bytes += read;
        if (progress)
            progress(result.bytes);
    }
    result.sha256 = QString::fromLatin1(hash.result().toHex());
    return result;
}
