#include "FileHash.h"

#include <QFile>
#include <fcntl.h>
#include <memory>
#include <openssl/evp.h>

namespace {

// OpenSSL's SHA-256 uses the processor's SHA extensions or vector units where there are any:
// several times Qt's own, which the hashing of a large export waits on.
struct DigestFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

} // namespace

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
    const std::unique_ptr<EVP_MD_CTX, DigestFree> hash(EVP_MD_CTX_new());
    if (!hash || EVP_DigestInit_ex(hash.get(), EVP_sha256(), nullptr) != 1) {
        result.error = "SHA-256 is not available";
        return result;
    }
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
        if (EVP_DigestUpdate(hash.get(), chunk.constData(), static_cast<std::size_t>(read)) != 1) {
            result.error = "SHA-256 could not be computed";
            return result;
        }
        result.bytes += read;
        if (progress)
            progress(result.bytes);
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(hash.get(), digest, &length) != 1) {
        result.error = "SHA-256 could not be finished";
        return result;
    }
    result.sha256 = QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(digest), static_cast<qsizetype>(length)).toHex());
    return result;
}
