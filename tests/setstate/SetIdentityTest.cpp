// A set named by what it holds: the same bytes anywhere give the same name, other bytes another.
#include "SetIdentity.h"

#include "NativeName.h"
#include "QtPrinters.h"
#include "SetStateSamples.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Bytes that differ from place to place, so that a wrong offset read shows.
QByteArray Pattern(qint64 size) {
    // Uninitialized spares the filling with zeros, as the loop below writes each byte.
    QByteArray bytes(static_cast<qsizetype>(size), Qt::Uninitialized);
    // The start value is fixed, so each call gives the same bytes and a shorter pattern is the
    // beginning of a longer one. It must not be 0: shifts and XOR would keep it at 0, and the
    // bytes would be alike throughout.
    quint32 state = 2463534242u;
    for (char& byte : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<char>(state);
    }
    return bytes;
}

// A value is returned, so this uses EXPECT: gtest's ASSERT macros work in void functions only. An
// error marks the test as failed, and the test goes on with whatever identity came back.
QString IdentityOf(const QString& path) {
    const SetIdentity::Result result = SetIdentity::Of(path);
    EXPECT_EQ(result.error, "") << path.toStdString();
    return result.identity;
}

class SetIdentityTest : public testing::Test {
protected:
    // The identity of original changed by change, written to a file of its own.
    QString IdentityAfter(const QByteArray& original,
                          const std::function<void(QByteArray&)>& change) {
        // The change is made to a copy, so one original serves a whole table of cases.
        QByteArray bytes = original;
        change(bytes);
        // The counter gives each call a new name, changed-1.zip, changed-2.zip and so on. Where
        // two identities are equal, that shows too that the name does not count.
        const QString path = dir_.filePath(QString("changed-%1.zip").arg(++files_));
        WriteBytes(path, bytes);
        return IdentityOf(path);
    }

    // gtest builds a new fixture for each test, so each starts with an empty folder, which is
    // deleted with its content afterwards.
    QTemporaryDir dir_;
    int files_ = 0;
};

// XOR with 1 changes the byte whatever its value was, where writing a fixed value might leave it
// the same. The position must lie inside the bytes it is applied to.
std::function<void(QByteArray&)> FlipByteAt(qint64 at) {
    return [at](QByteArray& bytes) { bytes[static_cast<qsizetype>(at)] ^= 0x01; };
}

} // namespace

TEST_F(SetIdentityTest, TheSameBytesAtAnotherPathAreTheSameSet) {
    const QByteArray bytes = Pattern(300'000);
    ASSERT_TRUE(QDir(dir_.path()).mkpath("copied/elsewhere"));
    const QString first = dir_.filePath("case 7.zip");
    const QString second = dir_.filePath("copied/elsewhere/renamed.zip");
    WriteBytes(first, bytes);
    WriteBytes(second, bytes);
    const QString identity = IdentityOf(first);
    EXPECT_TRUE(SetIdentity::IsIdentity(identity)) << identity.toStdString();
    EXPECT_EQ(IdentityOf(second), identity);
}

TEST_F(SetIdentityTest, AnyChangeToASmallFileMakesAnotherSet) {
    // Below twice the edge size, the whole file is read.
    const qint64 size = 2 * SetIdentity::kEdgeBytes - 10;
    const QByteArray original = Pattern(size);
    // A change that does nothing gives the identity that the cases are compared with.
    const QString identity = IdentityAfter(original, [](QByteArray&) {});
    const struct {
        const char* label;
        std::function<void(QByteArray&)> change;
    } cases[] = {
        {"first byte", FlipByteAt(0)},
        {"middle byte", FlipByteAt(size / 2)},
        {"last byte of the head", FlipByteAt(SetIdentity::kEdgeBytes - 1)},
        {"first byte after the head", FlipByteAt(SetIdentity::kEdgeBytes)},
        {"last byte", FlipByteAt(size - 1)},
        {"one byte more", [](QByteArray& bytes) { bytes.append('\0'); }},
        {"one byte less", [](QByteArray& bytes) { bytes.chop(1); }},
    };
    for (const auto& c : cases)
        EXPECT_NE(IdentityAfter(original, c.change), identity) << c.label;
    // An empty file can be read and has an identity too: IdentityOf would report an error here.
    EXPECT_NE(IdentityAfter({}, [](QByteArray&) {}), identity);
}

TEST_F(SetIdentityTest, ALargeFileIsKnownByItsSizeAndEnds) {
    // The trade-off for not reading gigabytes: a change only between the ends goes unseen.
    const qint64 size = 5 * SetIdentity::kEdgeBytes;
    const QByteArray original = Pattern(size);
    const QString identity = IdentityAfter(original, [](QByteArray&) {});
    EXPECT_EQ(IdentityAfter(original, FlipByteAt(size / 2)), identity);
    EXPECT_EQ(IdentityAfter(original, FlipByteAt(SetIdentity::kEdgeBytes)), identity);
    EXPECT_EQ(IdentityAfter(original, FlipByteAt(size - SetIdentity::kEdgeBytes - 1)), identity);
    // The byte put in the middle leaves the head and the tail as they were, so the size alone
    // gives that change away.
    const struct {
        const char* label;
        std::function<void(QByteArray&)> change;
    } cases[] = {
        {"first byte", FlipByteAt(0)},
        {"last byte of the head", FlipByteAt(SetIdentity::kEdgeBytes - 1)},
        {"first byte of the tail", FlipByteAt(size - SetIdentity::kEdgeBytes)},
        {"last byte", FlipByteAt(size - 1)},
        {"one byte more", [](QByteArray& bytes) { bytes.append('\0'); }},
        {"a byte more in the middle",
         [size](QByteArray& bytes) { bytes.insert(static_cast<qsizetype>(size / 2), '\0'); }},
    };
    for (const auto& c : cases)
        EXPECT_NE(IdentityAfter(original, c.change), identity) << c.label;
}

TEST_F(SetIdentityTest, ASetWhoseNameIsNoUtf8IsRecognised) {
    // "Nacht\xfc 7.zip" as Latin-1 wrote it: 0xfc alone is no UTF-8, and Qt reads it as U+FFFD.
    const QByteArray bytes = QFile::encodeName(dir_.path()) + "/Nacht\xfc 7.zip";
    // Three edges make the file large enough for the head and the tail to be read apart, so
    // finding the right place in it is tested under this name too.
    const QByteArray content = Pattern(3 * SetIdentity::kEdgeBytes);
    // Opened with the raw bytes through stdio, as QFile takes a QString, which has no plain way to
    // hold the byte 0xfc.
    std::FILE* file = std::fopen(bytes.constData(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(content.constData(), 1, content.size(), file), content.size());
    // Closing flushes the buffer; without it the identity could be taken from an incomplete file.
    std::fclose(file);
    WriteBytes(dir_.filePath("copy.zip"), content);

    // The decoded name must still lead back to the same bytes on disk, or the file would not be
    // found.
    const SetIdentity::Result result = SetIdentity::Of(NativeName::Decode(bytes));
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(result.identity, IdentityOf(dir_.filePath("copy.zip")));

    // In the message the odd byte is spelled out as a backslash, x and its two hex digits, so it
    // stays readable.
    const QByteArray gone = QFile::encodeName(dir_.path()) + "/gone\xfc.zip";
    EXPECT_EQ(SetIdentity::Of(NativeName::Decode(gone)).error,
              "Cannot read " + dir_.path() + "/gone\\xfc.zip: not a file");
}

TEST_F(SetIdentityTest, WhatCannotBeReadHasNoIdentity) {
    const QString missing = dir_.filePath("gone.zip");
    // A folder gets the same message as a missing path, and an error goes with an empty identity.
    const struct {
        const char* label;
        QString path;
        QString error;
    } cases[] = {
        {"missing", missing, "Cannot read " + missing + ": not a file"},
        {"a folder", dir_.path(), "Cannot read " + dir_.path() + ": not a file"},
        {"nothing", "", "Cannot read : not a file"},
    };
    for (const auto& c : cases) {
        const SetIdentity::Result result = SetIdentity::Of(c.path);
        EXPECT_EQ(result.identity, "") << c.label;
        EXPECT_EQ(result.error, c.error) << c.label;
    }
}

TEST_F(SetIdentityTest, AFileWithoutReadPermissionHasNoIdentity) {
    const QString path = dir_.filePath("locked.zip");
    WriteBytes(path, "bytes");
    ASSERT_TRUE(QFile::setPermissions(path, QFile::WriteOwner));
    // Root reads the file in spite of its permissions, so the test tries for itself and skips if
    // that works. The file opened here is closed again at the end of the if statement.
    if (QFile file(path); file.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "permissions do not stop this user (root)";
    const SetIdentity::Result result = SetIdentity::Of(path);
    EXPECT_EQ(result.identity, "");
    EXPECT_EQ(result.error, "Cannot read " + path + ": Permission denied");
}

// An identity is 32 lower-case hex digits. The rows with 31 and 33 digits fail on length, the
// upper-case one on its letters, and the last has the right length but ends in a slash.
TEST(SetIdentity, OnlyIdentitiesLookLikeOne) {
    EXPECT_TRUE(SetIdentity::IsIdentity("0123456789abcdef0123456789abcdef"));
    for (const QString text :
         {"", "0123456789abcdef0123456789abcde", "0123456789abcdef0123456789abcdef0",
          "0123456789ABCDEF0123456789abcdef", "../../../../etc/passwd0123456789a",
          "0123456789abcdef0123456789abcde/"})
        EXPECT_FALSE(SetIdentity::IsIdentity(text)) << text.toStdString();
}

// Recordings opened where they lie: a copy of the card elsewhere is the same set, another order
// or another recording among them is another.
TEST_F(SetIdentityTest, ASetOfFilesIsNamedByItsFilesInOrder) {
    ASSERT_TRUE(QDir(dir_.path()).mkpath("card"));
    ASSERT_TRUE(QDir(dir_.path()).mkpath("copy"));
    QStringList card;
    QStringList copy;
    for (int i = 0; i < 3; ++i) {
        // The sizes 10000, 10001 and 10002 make three different files, each the beginning of the
        // next.
        const QByteArray bytes = Pattern(10'000 + i);
        card << dir_.filePath(QString("card/cam%1.mp4").arg(i));
        copy << dir_.filePath(QString("copy/renamed %1.mp4").arg(i));
        WriteBytes(card.back(), bytes);
        WriteBytes(copy.back(), bytes);
    }
    const auto identity = [](const QStringList& paths) {
        const SetIdentity::Result result = SetIdentity::OfFiles(paths);
        EXPECT_EQ(result.error, "");
        return result.identity;
    };
    const QString set = identity(card);
    EXPECT_TRUE(SetIdentity::IsIdentity(set));
    EXPECT_EQ(identity(copy), set);
    // A set of one file has the same identity as that file opened by itself.
    EXPECT_EQ(identity({card[0]}), IdentityOf(card[0]));

    const QStringList reordered = {card[1], card[0], card[2]};
    const QStringList fewer = {card[0], card[1]};
    // Naming a file twice counts: the list is not reduced to its different files.
    const QStringList twice = {card[0], card[1], card[2], card[2]};
    const QString changed = dir_.filePath("changed.mp4");
    // Same size as the third recording and one byte different, so content and not length has to
    // tell them apart.
    QByteArray changed_bytes = Pattern(10'002);
    FlipByteAt(5000)(changed_bytes);
    WriteBytes(changed, changed_bytes);
    const QStringList other = {card[0], card[1], changed};
    for (const QStringList& paths : {reordered, fewer, twice, other})
        EXPECT_NE(identity(paths), set) << paths.join(", ").toStdString();
    // Two files must not pass for the first of them opened alone.
    EXPECT_NE(identity(fewer), IdentityOf(card[0]));

    const QString missing = dir_.filePath("card/gone.mp4");
    // One unreadable file leaves the whole set without an identity, and the error names that file.
    const SetIdentity::Result broken = SetIdentity::OfFiles({card[0], missing});
    EXPECT_EQ(broken.identity, "");
    EXPECT_EQ(broken.error, "Cannot read " + missing + ": not a file");
    EXPECT_EQ(SetIdentity::OfFiles({}).identity, "");
}
