// The SHA-256 of a file: the standard's known digests, files around the chunk's size that Qt's own
// SHA-256 must agree with, and a file that cannot be read or a cancel giving no digest.
#include "FileHash.h"

#include "ExportTestFiles.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace exporttest;

namespace {

// The file is closed when the function returns, so the bytes are flushed before the caller hashes
// them. Opening for writing truncates, which lets the loops below reuse one name for contents of
// different lengths.
QString Write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_EQ(file.write(bytes), bytes.size());
    return path;
}

// The length is also the seed, so a given size yields the same bytes on each run and a failure can
// be repeated. The uninitialised buffer is overwritten completely, with values from 0 to 255.
QByteArray Random(qint64 bytes) {
    QByteArray data(bytes, Qt::Uninitialized);
    QRandomGenerator generator(static_cast<quint32>(bytes));
    for (char& c : data)
        c = static_cast<char>(generator.bounded(256));
    return data;
}

struct Known {
    const char* text;
    const char* sha256;
};

TEST(FileHash, GivesTheStandardsDigests) {
    const Known cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    };
    QTemporaryDir dir;
    for (const Known& c : cases) {
        const FileHash::Result result = FileHash::Sha256(Write(dir, "known", c.text));
        EXPECT_EQ(result.sha256, c.sha256) << c.text;
        // Counts the text up to its terminating zero, so "abc" must be reported as 3 bytes.
        EXPECT_EQ(result.bytes, qstrlen(c.text));
        EXPECT_TRUE(result.error.isEmpty());
    }
}

TEST(FileHash, AgreesWithQtAcrossChunks) {
    QTemporaryDir dir;
    // One byte, one short of a chunk, exactly a chunk, and two full chunks with a third of 17
    // bytes: the places where a loop over chunks would drop or repeat data.
    for (const qint64 bytes : {qint64(1), FileHash::kChunkBytes - 1, FileHash::kChunkBytes,
                               2 * FileHash::kChunkBytes + 17}) {
        const QString path = Write(dir, "random", Random(bytes));
        // Each report overwrites the last, so the final check is that the last one gave the whole
        // size; how many came before is left open.
        qint64 heard = 0;
        const FileHash::Result result =
            FileHash::Sha256(path, nullptr, [&](qint64 done) { heard = done; });
        EXPECT_EQ(result.sha256, Sha256Of(path)) << bytes;
        EXPECT_EQ(result.bytes, bytes);
        EXPECT_EQ(heard, bytes);
    }
}

TEST(FileHash, AFileNotReadOrCancelledHasNoDigest) {
    QTemporaryDir dir;
    const FileHash::Result missing = FileHash::Sha256(dir.filePath("none"));
    EXPECT_TRUE(missing.sha256.isEmpty());
    EXPECT_FALSE(missing.error.isEmpty());
    // Set before the call, so the outcome doesn't depend on timing even for a file of three bytes.
    const std::atomic<bool> cancel{true};
    const FileHash::Result cancelled = FileHash::Sha256(Write(dir, "abc", "abc"), &cancel);
    EXPECT_TRUE(cancelled.sha256.isEmpty());
    EXPECT_EQ(cancelled.error, "cancelled");
}

} // namespace
