// Snapshot file names: valid on any common file system, and sorted by channel, then time.
#include "SnapshotNames.h"

#include "QtPrinters.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// What FAT, NTFS or a shell refuses anywhere in a name.
bool HasRefusedCharacter(const QString& name) {
    // The name is walked by code point, so an emoji is one value here and not two surrogates.
    // Values below 0x20 are control characters, such as the newline in "line\nbreak".
    for (const char32_t c : name.toUcs4())
        if (c < 0x20 || QStringLiteral("<>:\"/\\|?*").contains(QChar(c)))
            return true;
    return false;
}

} // namespace

TEST(SnapshotNames, PartIsValidOnAnyFileSystem) {
    // The limit counts UTF-8 bytes, not characters: 80 x, 40 é at two bytes each or 20 emoji at
    // four bytes each are kept, 80 bytes every time, and no character is cut in half.
    const QString long_ascii(300, 'x');
    const QString accented = QString(100, QChar(0x00E9));      // two UTF-8 bytes each
    const QString emoji = QString::fromUtf8("😀").repeated(30); // four bytes, two UTF-16 units
    const struct {
        QString text;
        QString expected;
    } cases[] = {
        {"cam 1", "cam 1"},
        {"12:03:04", "12-03-04"},
        {"front/back\\side", "front-back-side"},
        {"<>:\"|?*", "-------"},
        {"line\nbreak\ttab", "line-break-tab"},
        {QString::fromUtf8("left\u202Eright"), "left-right"}, // a bidirectional override
        {QString::fromUtf8("Überwachung Tür"), QString::fromUtf8("Überwachung Tür")},
        {QString::fromUtf8("U\u0308ber"), QString::fromUtf8("Über")}, // composed, as NFC
        {QString::fromUtf8("监控摄像头"), QString::fromUtf8("监控摄像头")},
        {"CON", "CON_"},
        {"con.txt", "con_.txt"},
        {"Lpt1", "Lpt1_"},
        {"COM0", "COM0_"},
        {"NUL. ", "NUL_"},
        {"CONSOLE", "CONSOLE"},
        {"AUXILIARY.x", "AUXILIARY.x"},
        {"name. . .", "name"},
        {"  leading", "leading"},
        {".hidden", "hidden"},
        {"...", "fallback"},
        {"   ", "fallback"},
        {"", "fallback"},
        {long_ascii, QString(80, 'x')},
        {accented, QString(40, QChar(0x00E9))},
        {emoji, QString::fromUtf8("😀").repeated(20)},
        // Cut where a space ends the kept part: the space goes too.
        {QString(79, 'a') + " " + QString(10, 'b'), QString(79, 'a')},
    };
    for (const auto& c : cases) {
        // "fallback" comes back when nothing usable is left of the text, as with "..." or an empty
        // string.
        const QString part = SnapshotNames::Part(c.text, "fallback");
        EXPECT_EQ(part, c.expected) << c.text.toStdString();
        EXPECT_FALSE(HasRefusedCharacter(part)) << part.toStdString();
        // One byte over the limit is allowed because a reserved name grows by an underscore, as
        // "con.txt" does in becoming "con_.txt".
        EXPECT_LE(part.toUtf8().size(), SnapshotNames::kMaxPartBytes + 1) << part.toStdString();
        EXPECT_FALSE(part.endsWith('.') || part.endsWith(' ')) << part.toStdString();
    }
}

TEST(SnapshotNames, FileNamesGiveSetChannelTimeAndFrame) {
    EXPECT_EQ(SnapshotNames::ChannelPicture("Night shift", "cam1", 723.04, 18076),
              "Night shift_cam1_00h12m03s040_f018076.png");
    // Six digits are a minimum for the frame number, not a limit: 18076 is padded to f018076,
    // while 12345678 keeps its eight digits.
    EXPECT_EQ(SnapshotNames::ChannelPicture("set", "cam1", 723.04, 12345678),
              "set_cam1_00h12m03s040_f12345678.png");
    // A frame of -1 leaves the whole frame part out of the name.
    EXPECT_EQ(SnapshotNames::ChannelPicture("set", "cam1", 0.0, -1), "set_cam1_00h00m00s000.png");
    EXPECT_EQ(SnapshotNames::GridPicture("set", 723.04), "set_grid_00h12m03s040.png");
    EXPECT_EQ(SnapshotNames::Manifest("set", 723.04), "set_snapshot_00h12m03s040.json");
    // The number goes before the extension, so the file keeps its type; a name without an
    // extension gets it at the end.
    EXPECT_EQ(SnapshotNames::Numbered("set_grid_00h12m03s040.png", 2),
              "set_grid_00h12m03s040_2.png");
    EXPECT_EQ(SnapshotNames::Numbered("plain", 3), "plain_3");
}

TEST(SnapshotNames, AChannelsPicturesSortByTime) {
    // 359999 s is 99h59m59s, the last whole second whose hours fit in two digits, which sorting
    // the names as text relies on.
    const double times_s[] = {0.0,   0.04,   9.96,   59.999,  60.0,
                              599.5, 3599.0, 3600.0, 36000.5, 359999.0};
    QStringList names;
    for (const double time_s : times_s)
        names.append(SnapshotNames::ChannelPicture("set", "cam1", time_s,
                                                   static_cast<std::int64_t>(time_s * 25.0)));
    // The same instant again sorts after the first.
    names.append(SnapshotNames::Numbered(names.last(), 2));
    // The names were added in time order, so sorting must change nothing. The numbered one stays
    // last because "." sorts before "_".
    QStringList sorted = names;
    sorted.sort();
    EXPECT_EQ(sorted, names);
}
