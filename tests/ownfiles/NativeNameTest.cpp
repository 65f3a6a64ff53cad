// File names as the file system keeps them: bytes that are no UTF-8 survive the trip through text
// and back, and are shown as the log shows them.
#include "NativeName.h"

#include "QtPrinters.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

TEST(NativeName, EveryNameComesBackAsTheBytesItWas) {
    const struct {
        const char* label;
        // A hex escape takes in every hex digit that follows it, so a literal is split where the
        // name goes on with a letter such as the b of "berwachung".
        QByteArray bytes;
        const char* shown;
    } cases[] = {
        {"plain", "/sets/case 7.zip", "/sets/case 7.zip"},
        {"UTF-8",
         "/sets/\xc3\x9c"
         "berwachung \xf0\x9f\x98\x80.zip",
         "/sets/\xc3\x9c"
         "berwachung \xf0\x9f\x98\x80.zip"},
        {"Latin-1", "/sets/Nacht\xfc 7.zip", "/sets/Nacht\\xfc 7.zip"},
        {"cut short", "/sets/\xe2\x82", "/sets/\\xe2\\x82"},
        {"overlong", "/\xc0\xaf", "/\\xc0\\xaf"},
        {"a surrogate's bytes", "/\xed\xb2\x80", "/\\xed\\xb2\\x80"},
        {"every high byte", QByteArray("\x80\x81\xfe\xff"), "\\x80\\x81\\xfe\\xff"},
    };
    for (const auto& c : cases) {
        const QString name = NativeName::Decode(c.bytes);
        EXPECT_EQ(NativeName::Encode(name), c.bytes) << c.label;
        // The expected text spells each undecodable byte as four plain characters: byte 0xfc is
        // shown as a backslash, x, f and c.
        EXPECT_EQ(NativeName::Shown(name), QString::fromUtf8(c.shown)) << c.label;
        // The expectation is worked out from the bytes: fromUtf8 puts U+FFFD in place of what it
        // cannot decode, so 0xfc comes back as ef bf bd and differs, while valid UTF-8 comes back
        // equal.
        EXPECT_EQ(NativeName::HasRawBytes(name), QString::fromUtf8(c.bytes).toUtf8() != c.bytes)
            << c.label;
    }
}

TEST(NativeName, TextThatIsUtf8IsWhatQtReads) {
    const QByteArray bytes = "/sets/\xe7\x9b\x91\xe6\x8e\xa7 1.zip";
    EXPECT_EQ(NativeName::Decode(bytes), QFile::decodeName(bytes));
    // Crosses the two: a name decoded by Qt must also encode to the same bytes here.
    EXPECT_EQ(NativeName::Encode(QFile::decodeName(bytes)), bytes);
}

TEST(NativeName, ANameQtCannotReadStillNamesItsFile) {
    QTemporaryDir dir;
    // Joined as bytes and opened with fopen, so that 0xfc reaches the file system without passing
    // through a QString.
    const QByteArray bytes = QFile::encodeName(dir.path()) + "/Nacht\xfc 7.zip";
    std::FILE* file = std::fopen(bytes.constData(), "w");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    // Qt's own reading loses the byte: its name names nothing.
    EXPECT_NE(::access(QFile::encodeName(QFile::decodeName(bytes)).constData(), F_OK), 0);
    EXPECT_EQ(::access(NativeName::Encode(NativeName::Decode(bytes)).constData(), F_OK), 0);
}
