// Marks as CSV: every field a spreadsheet reads back as written, never as a formula, and each
// channel's own time at each mark.
#include "MarksCsv.h"

#include "MediaTimeText.h"
#include "QtPrinters.h"
#include "ScratchDisk.h"
#include "SetStateSamples.h"
#include "SpecialFiles.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Passed to Text and Save as the way to write a time: 65.25 becomes 0:01:05.250.
QString Clock(double seconds) {
    return MediaTimeText::Clock(seconds);
}

} // namespace

TEST(MarksCsv, FieldsAreQuotedAndNeverFormulas) {
    // Two rules apply in turn. A first character of =, +, -, @, tab or carriage return gets an
    // apostrophe before it; then a field with a comma, a quote or a line break is put in quotes,
    // with its own quotes doubled. A leading carriage return meets both, so its apostrophe stands
    // inside the quotes, while a leading tab needs no quotes.
    const struct {
        QString text;
        QString field;
    } cases[] = {
        {"plain note", "plain note"},
        {"", ""},
        {"a, b", "\"a, b\""},
        {"say \"stop\"", "\"say \"\"stop\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"carriage\rreturn", "\"carriage\rreturn\""},
        {"=HYPERLINK(\"http://x\")", "\"'=HYPERLINK(\"\"http://x\"\")\""},
        {"=1+2", "'=1+2"},
        {"+1", "'+1"},
        {"-1", "'-1"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\tindented", "'\tindented"},
        {"\rhidden", "\"'\rhidden\""},
        // Only the first character counts.
        {"1+1=2", "1+1=2"},
        {" =not at the start", " =not at the start"},
        {QString::fromUtf8("Tür – ünïcödé"), QString::fromUtf8("Tür – ünïcödé")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MarksCsv::Field(c.text), c.field) << c.text.toStdString();
}

TEST(MarksCsv, EachChannelShowsItsOwnTimeAtEveryMark) {
    MarkList marks;
    marks.Add(0.5, "before the late channel");
    marks.Add(2.0, "=cmd|' /C calc'!A0");
    marks.Add(65.25, "one, two");
    marks.Add(3700.0, "past every end");
    // Each channel has a title, an offset in milliseconds and a length in seconds. Its own time is
    // the mark's time less the offset, and the cell stays empty when that lies before 0 or past
    // the length.
    const std::vector<MarksCsv::Channel> channels = {
        {"plain", 0, 4000.0},
        {"late", 1500, 100.0}, // shown 1.5 s later: its time is the grid's less 1.5 s
        {"early", -250, 65.5}, // shown 0.25 s earlier; ends at grid time 65.25
        {QString::fromUtf8("Tür, \"Nord\""), 2000, 10.0},
    };
    // At 0.5 the late channel would be at -1.0, so its cell is empty. Both limits count as inside:
    // at 2.0 the last channel is exactly at 0, and at 65.25 the early one is at 65.5, its full
    // length. Rows end in CR and LF, the last one too.
    const QByteArray expected =
        QString::fromUtf8(
            "time,note,plain,late,early,\"Tür, \"\"Nord\"\"\"\r\n"
            "0:00:00.500,before the late channel,0:00:00.500,,0:00:00.750,\r\n"
            "0:00:02.000,'=cmd|' /C calc'!A0,0:00:02.000,0:00:00.500,0:00:02.250,0:00:00.000\r\n"
            "0:01:05.250,\"one, two\",0:01:05.250,0:01:03.750,0:01:05.500,\r\n"
            "1:01:40.000,past every end,1:01:40.000,,,\r\n")
            .toUtf8();
    EXPECT_EQ(MarksCsv::Text(marks, channels, Clock), expected);
}

TEST(MarksCsv, NoMarksGiveTheTitlesOnly) {
    // The title row is written even with no marks; with no channels it shrinks to the two fixed
    // columns.
    EXPECT_EQ(MarksCsv::Text({}, {{"cam 1", 0, 10.0}}, Clock), "time,note,cam 1\r\n");
    EXPECT_EQ(MarksCsv::Text({}, {}, Clock), "time,note\r\n");
}

TEST(MarksCsv, SaveWritesTheTextOrSaysWhyNot) {
    QTemporaryDir dir;
    MarkList marks;
    marks.Add(1.0, "a");
    const std::vector<MarksCsv::Channel> channels = {{"cam", 0, 5.0}};
    const QString path = dir.filePath("marks.csv");
    EXPECT_EQ(MarksCsv::Save(path, marks, channels, Clock), "");
    EXPECT_EQ(ReadBytes(path), MarksCsv::Text(marks, channels, Clock));

    const QString nowhere = dir.filePath("no folder/marks.csv");
    const QString error = MarksCsv::Save(nowhere, marks, channels, Clock);
    // The beginning alone is compared, which leaves the wording of the cause open.
    EXPECT_TRUE(error.startsWith("Could not write " + nowhere + ": ")) << error.toStdString();
    // The failed save has neither made the missing folder nor left a partial file.
    EXPECT_EQ(NamesIn(dir.path()), QStringList{"marks.csv"});
}

TEST(MarksCsv, AFullDiskKeepsTheCsvItWouldReplace) {
    const ScratchDisk disk("size=64k");
    // Mounting takes rights that an ordinary user or a container may lack, so the test is skipped
    // there rather than failed.
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here (" << disk.error() << ")";
    const QString path = disk.path() + "/marks.csv";
    // The old export has to be written before Fill takes up the room that is left.
    WriteBytes(path, "the export of last week\r\n");
    ASSERT_TRUE(disk.Fill());
    MarkList marks;
    marks.Add(1.0, "a");
    EXPECT_EQ(MarksCsv::Save(path, marks, {{"cam", 0, 5.0}}, Clock),
              "Could not write " + path + ": No space left on device");
    // Emptying the old file before writing the new text would have lost it here, as the new text
    // finds no space.
    EXPECT_EQ(ReadBytes(path), "the export of last week\r\n");
    EXPECT_EQ(NamesIn(disk.path()), QStringList({".filler", "marks.csv"}));
}

TEST(MarksCsv, ALinkAtTheChosenNameIsReplacedNotWrittenThrough) {
    QTemporaryDir dir;
    const QString kept = dir.filePath("kept.txt");
    WriteBytes(kept, "not ours");
    const QString path = dir.filePath("marks.csv");
    ASSERT_EQ(MakeLink(kept, path), "");
    MarkList marks;
    marks.Add(1.0, "a");
    // With no channels the text is just the time and note columns, which is enough to tell it from
    // the content of kept.txt.
    EXPECT_EQ(MarksCsv::Save(path, marks, {}, Clock), "");
    // The name now holds a file of its own, and the file the link pointed to still has its bytes.
    EXPECT_FALSE(QFileInfo(path).isSymLink());
    EXPECT_EQ(ReadBytes(path), MarksCsv::Text(marks, {}, Clock));
    EXPECT_EQ(ReadBytes(kept), "not ours");
}
