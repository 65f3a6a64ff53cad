// The remembered state's file: written and read back whole, and a file that cannot be trusted
// set aside rather than believed.
#include "SetStateFile.h"

#include "QtPrinters.h"
#include "SetStateSamples.h"
#include "SpecialFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

class SetStateFileTest : public testing::Test {
protected:
    // Hides the local folder's name handling from the tests: a bare name becomes a full path in
    // this test's own folder.
    QString path(const QString& name) const { return dir_.filePath(name); }

    QTemporaryDir dir_;
};

// The kind of entry at path, a link itself rather than what it points to.
mode_t KindAt(const QString& path) {
    struct stat status {};
    // lstat looks at the entry without following a link, and the mask keeps the type bits without
    // the permissions. 0 stands for nothing there, as no type of entry has that value.
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & S_IFMT : 0;
}

// A fixed instant passed to Read lets tests spell out the set-aside name in full instead of
// matching a pattern.
const QDateTime kWhen(QDate(2026, 12, 18), QTime(13, 35, 0), Qt::UTC);

// A file's text with one field of the state written by us replaced.
QByteArray WithField(const QString& key, const QJsonValue& value) {
    // Starts from a valid state, so the one field put in is what the reported problem must come
    // from. A field the state lacks is added.
    QJsonObject root =
        QJsonDocument::fromJson(SetStateFile::Json(SampleStates().back().state)).object();
    root.insert(key, value);
    return QJsonDocument(root).toJson();
}

} // namespace

TEST_F(SetStateFileTest, EveryStateReadsBackAsWritten) {
    for (const auto& [label, state] : SampleStates()) {
        // The same name is used in each round, so from the second on Write replaces the state
        // before it, and the folder must still hold one file and no temporary one.
        const QString file = path("state.json");
        ASSERT_EQ(SetStateFile::Write(file, state), "") << label;
        EXPECT_EQ(SetStateFile::Read(file), state) << label;
        EXPECT_EQ(NamesIn(dir_.path()), QStringList{"state.json"}) << label;
    }
}

TEST_F(SetStateFileTest, AMissingFileIsNothingRemembered) {
    // Must exist before Read is called, to catch what it logs. A missing file is the normal start,
    // so nothing is logged.
    const CapturedLog log;
    EXPECT_EQ(SetStateFile::Read(path("none.json")), std::nullopt);
    EXPECT_EQ(NamesIn(dir_.path()), QStringList());
    EXPECT_EQ(log.Lines(), QStringList());
}

TEST_F(SetStateFileTest, AFileThatCannotBeTrustedIsSetAsideBesideItself) {
    // A wrong type anywhere makes the whole file unusable, and the reason names the field. The
    // text cut to 100 bytes fails at byte 100. The binary row gives its length, as its first byte
    // is 0 and would otherwise end the text. The largest one is a single byte over the limit and
    // all spaces: the size has to be checked first, or the reason would be that the file is empty.
    const struct {
        const char* label;
        QByteArray bytes;
        const char* reason;
    } cases[] = {
        {"empty", "", "the file is empty"},
        {"blank", " \n\t", "the file is empty"},
        {"cut short", SetStateFile::Json(SampleStates().back().state).left(100),
         "not JSON (unterminated object at byte 100)"},
        {"not JSON", "remembered: yes", "not JSON (illegal value at byte 1)"},
        {"binary", QByteArray("\x00\xff\xfe{", 4), "not JSON (illegal value at byte 1)"},
        {"a list", "[1, 2]", "not a JSON object"},
        {"no version", R"({"speed": 2})", "no \"version\""},
        {"a newer version", R"({"version": 2})", "version 2 is newer than this viewer knows"},
        {"version 0", R"({"version": 0})", "version 0 is not known"},
        {"version as text", R"({"version": "1"})", "\"version\" is not a number"},
        {"speed as text", WithField("speed", "fast"), "\"speed\" is not a number"},
        {"out point as text", WithField("out_s", "later"), "\"out_s\" is not a number"},
        {"labels as a number", WithField("labels_shown", 1),
         "\"labels_shown\" is not true or false"},
        {"offsets as a list", WithField("offsets_ms", QJsonArray{1}),
         "\"offsets_ms\" is not an object"},
        {"an offset as text", WithField("offsets_ms", QJsonObject{{"cam 1", "-250"}}),
         "\"cam 1\" in \"offsets_ms\" is not a number"},
        {"marks as an object", WithField("marks", QJsonObject{}), "\"marks\" is not a list"},
        {"a mark as a number", WithField("marks", QJsonArray{12.5}), "A mark is not an object"},
        {"a note as a number",
         WithField("marks", QJsonArray{QJsonObject{{"time_s", 1}, {"note", 2}}}),
         "\"note\" of a mark is not a text"},
        {"a cell as null", WithField("enlarged_cell", QJsonValue::Null),
         "\"enlarged_cell\" is not a number"},
        {"a zoom as text", WithField("zooms", QJsonArray{QJsonObject{{"cell", 1}, {"zoom", "2x"}}}),
         "\"zoom\" of a zoom is not a number"},
        {"far too large", QByteArray(SetStateFile::kMaxFileBytes + 1, ' '),
         "larger than 16777216 bytes"},
    };
    for (const auto& c : cases) {
        // A folder for each case, so the one name found in it must be the file set aside.
        QTemporaryDir dir;
        const QString file = dir.filePath("0123abcd.json");
        WriteBytes(file, c.bytes);
        const CapturedLog log;

        // Read without a time stamps the name by the clock, which is why the check below matches a
        // pattern of eight and six digits.
        EXPECT_EQ(SetStateFile::Read(file), std::nullopt) << c.label;

        const QStringList names = NamesIn(dir.path());
        ASSERT_EQ(names.size(), 1) << c.label;
        EXPECT_TRUE(QRegularExpression(R"(^0123abcd\.set-aside-\d{8}T\d{6}Z\.json$)")
                        .match(names[0])
                        .hasMatch())
            << names[0].toStdString();
        // The content is kept byte for byte, so it can still be looked at by hand.
        EXPECT_EQ(ReadBytes(dir.filePath(names[0])), c.bytes) << c.label;
        EXPECT_EQ(log.Lines(),
                  QStringList{"Set aside the remembered state " + QDir::toNativeSeparators(file) +
                              " as " + names[0] + ": " + c.reason})
            << c.label;
    }
}

TEST_F(SetStateFileTest, SettingAsideTwiceInOneSecondKeepsBoth) {
    const QString file = path("state.json");
    // The same name can be written again in the second round because the first Read moved the file
    // away.
    for (const QByteArray& bytes : {QByteArray("first"), QByteArray("second")}) {
        WriteBytes(file, bytes);
        EXPECT_EQ(SetStateFile::Read(file), std::nullopt);
    }
    const QStringList names = NamesIn(dir_.path());
    ASSERT_EQ(names.size(), 2);
    // Either both fell in one second (the second numbered) or in two: both are kept.
    QStringList contents;
    for (const QString& name : names)
        contents << QString::fromUtf8(ReadBytes(path(name)));
    // The order of the names depends on the clock: within one second the numbered name sorts
    // first, as "-" comes before ".", otherwise the earlier one does. Sorting the contents makes
    // both runs compare equal.
    contents.sort();
    EXPECT_EQ(contents, QStringList({"first", "second"}));
}

TEST_F(SetStateFileTest, OnlyARegularFileIsReadAndAnythingElseIsSetAside) {
    const QString outside = path("outside");
    ASSERT_TRUE(QDir().mkpath(outside));
    // This state is valid, so a Read that followed the link would return it. Getting nothing back
    // shows that the link was not followed.
    const QByteArray remembered = SetStateFile::Json(SampleStates().back().state);
    WriteBytes(outside + "/state.json", remembered);
    ASSERT_EQ(MakeEndlessDevice(outside + "/device"), "");
    const struct {
        const char* label;
        // Puts the entry at the given path and returns an empty text, or else what went wrong.
        std::function<QString(const QString& at)> make;
        const char* reason;
    } cases[] = {
        {"a link to a state outside",
         [&](const QString& at) { return MakeLink(outside + "/state.json", at); },
         "a link, not a file"},
        {"a link to a device", [&](const QString& at) { return MakeLink(outside + "/device", at); },
         "a link, not a file"},
        {"a link to nothing", [&](const QString& at) { return MakeLink(outside + "/none", at); },
         "a link, not a file"},
        // Opening it to read would wait for a writer for ever.
        {"a FIFO", MakeFifo, "a FIFO, not a file"},
        // Its size is 0 and it never ends.
        {"a device", MakeEndlessDevice, "a device, not a file"},
        {"a folder",
         [](const QString& at) { return QDir().mkdir(at) ? QString() : QString("no folder"); },
         "a folder, not a file"},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QString file = dir.filePath("0123abcd.json");
        ASSERT_EQ(c.make(file), "") << c.label;
        // Taken before Read and compared afterwards: a link must still be a link and a FIFO a
        // FIFO, which copying the content would not give.
        const mode_t kind = KindAt(file);
        const CapturedLog log;

        EXPECT_EQ(SetStateFile::Read(file, kWhen), std::nullopt) << c.label;

        const QString aside = "0123abcd.set-aside-20261218T133500Z.json";
        EXPECT_EQ(NamesIn(dir.path()), QStringList{aside}) << c.label;
        EXPECT_EQ(KindAt(dir.filePath(aside)), kind) << c.label << ": moved aside as it is";
        EXPECT_EQ(log.Lines(),
                  QStringList{"Set aside the remembered state " + QDir::toNativeSeparators(file) +
                              " as " + aside + ": " + c.reason})
            << c.label;
    }
    // What the links pointed to is untouched, and no file called "none" was made through the link
    // to nothing.
    EXPECT_EQ(ReadBytes(outside + "/state.json"), remembered);
    EXPECT_EQ(KindAt(outside + "/device"), S_IFCHR);
    EXPECT_EQ(NamesIn(outside), QStringList({"device", "state.json"}));
}

TEST_F(SetStateFileTest, SettingAsideNeverWritesThroughALinkAtTheNameTaken) {
    const QString file = path("0123abcd.json");
    WriteBytes(file, "not JSON");
    ASSERT_TRUE(QDir().mkpath(path("outside")));
    // Asked for beforehand with the same time, this is the name Read tries first.
    const QString taken = SetStateFile::SetAsideName(file, kWhen);
    // The link leads to nothing, so a check that follows it would find the name free, and writing
    // there would create copied.json in the other folder.
    ASSERT_EQ(MakeLink(path("outside/copied.json"), taken), "");

    EXPECT_EQ(SetStateFile::Read(file, kWhen), std::nullopt);

    EXPECT_EQ(NamesIn(path("outside")), QStringList());
    EXPECT_EQ(KindAt(taken), S_IFLNK);
    // The second try adds "-2" before the extension; there is no "-1".
    const QString numbered = path("0123abcd.set-aside-20261218T133500Z-2.json");
    EXPECT_EQ(ReadBytes(numbered), "not JSON");
    // The numbered name comes first because "-" sorts before ".".
    EXPECT_EQ(NamesIn(dir_.path()), QStringList({QFileInfo(numbered).fileName(),
                                                 QFileInfo(taken).fileName(), "outside"}));
}

TEST_F(SetStateFileTest, SetAsideNamesAreValidOnAnyFileSystem) {
    const QDateTime when = kWhen;
    // The time is written without colons, which some file systems do not allow in names.
    EXPECT_EQ(SetStateFile::SetAsideName(path("0123abcd.json"), when),
              path("0123abcd.set-aside-20261218T133500Z.json"));
    // The time is UTC whatever zone it is given in.
    EXPECT_EQ(SetStateFile::SetAsideName(path("s.json"), when.toOffsetFromUtc(3600)),
              path("s.set-aside-20261218T133500Z.json"));
}

TEST_F(SetStateFileTest, ValuesOutOfRangeAreDroppedOrClamped) {
    // A wrong type condemns the file, but a value out of range costs that value alone. Offsets may
    // reach 3600000 ms either way: one more is dropped and not cut to the limit, as is 12.5 for
    // not being whole. A zoom of 0.5 or 9 and a negative cell drop their entry.
    const QByteArray json = R"({
        "version": 1,
        "offsets_ms": {"far ahead": 3600001, "far behind": -3600001, "half": 12.5, "zero": 0,
                       "kept": -3600000},
        "marks": [{"time_s": -1, "note": "before the start"}, {"time_s": 2.5, "note": "kept"},
                  {"note": "no time"},
                  {"time_s": 3.5}],
        "last_position_s": -5,
        "speed": -2,
        "enlarged_cell": -1,
        "audible_cell": 2.5,
        "in_s": -1,
        "zooms": [{"cell": 1, "zoom": 0.5, "centre_x": 0.5, "centre_y": 0.5},
                  {"cell": 2, "zoom": 9, "centre_x": 0.5, "centre_y": 0.5},
                  {"cell": -3, "zoom": 2, "centre_x": 0.5, "centre_y": 0.5},
                  {"cell": 4, "zoom": 2, "centre_x": -0.5, "centre_y": 1.5},
                  {"cell": 5, "zoom": 3}],
        "comment": "a field this viewer does not know is left alone"
    })";
    const SetStateFile::Parsed parsed = SetStateFile::Parse(json);
    ASSERT_EQ(parsed.problem, "");
    // Fields not set here keep their defaults, which is where the negative position, the speed of
    // -2, the two bad cells and the negative in point must end up.
    SetState expected;
    expected.SetOffsetMs("kept", -3'600'000);
    expected.marks.Add(2.5, "kept");
    // A mark without a note is kept with an empty one; a mark without a time is not.
    expected.marks.Add(3.5, "");
    // The centre is clamped to 0 and 1, from -0.5 and 1.5, while a centre left out becomes the
    // middle, 0.5.
    expected.zooms[4] = {2.0, 0.0, 1.0};
    expected.zooms[5] = {3.0, 0.5, 0.5};
    EXPECT_EQ(parsed.state, expected);

    // A speed out of range becomes 1, not the nearest limit: 17 does not turn into kMaxSpeed. Both
    // limits themselves are accepted.
    for (const double speed : {0.0, 0.01, 17.0})
        EXPECT_EQ(SetStateFile::Parse(WithField("speed", speed)).state.speed, 1.0) << speed;
    for (const double speed : {SetStateFile::kMinSpeed, 3.0, SetStateFile::kMaxSpeed})
        EXPECT_EQ(SetStateFile::Parse(WithField("speed", speed)).state.speed, speed) << speed;
}

// A file written before in and out points were remembered reads as it did, with none set; one
// with them is read by a viewer that knows none of them as before too, as that one leaves a field
// it does not know alone.
TEST_F(SetStateFileTest, InAndOutPointsAreOptionalFieldsOfTheSameVersion) {
    const QByteArray before = R"({"version": 1, "offsets_ms": {"cam 1": 40},
        "marks": [{"time_s": 2.5, "note": "door"}], "last_position_s": 7, "speed": 1,
        "labels_shown": true, "zooms": []})";
    const SetStateFile::Parsed parsed = SetStateFile::Parse(before);
    ASSERT_EQ(parsed.problem, "");
    EXPECT_EQ(parsed.state.in_out, InOut{});
    EXPECT_EQ(parsed.state.OffsetMs("cam 1"), 40);

    SetState state;
    state.in_out = {1.5, 9.25};
    const QJsonObject root = QJsonDocument::fromJson(SetStateFile::Json(state)).object();
    // The version has to stay 1: a viewer that knows no higher one sets a file with version 2
    // aside, and the marks and offsets in it would be lost to the user.
    EXPECT_EQ(root["version"].toInt(), 1);
    EXPECT_EQ(root["in_s"].toDouble(), 1.5);
    EXPECT_EQ(root["out_s"].toDouble(), 9.25);
    // A point that is not set is left out altogether, so a state without one looks like a file
    // from before.
    EXPECT_FALSE(QJsonDocument::fromJson(SetStateFile::Json(SetState{})).object().contains("in_s"));
}

TEST_F(SetStateFileTest, ZeroOffsetsAreNotWritten) {
    SetState state;
    // Written to the map directly, as SetOffsetMs would leave no entry for 0 and there would be
    // nothing for Json to skip.
    state.offsets_ms["still"] = 0;
    state.offsets_ms["moved"] = 40;
    const QJsonObject offsets =
        QJsonDocument::fromJson(SetStateFile::Json(state)).object()["offsets_ms"].toObject();
    EXPECT_EQ(offsets.keys(), QStringList{"moved"});
    // Set to 0, an offset leaves no entry, so that the state equals one never shifted.
    state.SetOffsetMs("moved", 0);
    state.SetOffsetMs("still", 0);
    // An offset without an entry reads as 0, so dropping the entry loses nothing.
    EXPECT_EQ(state.OffsetMs("moved"), 0);
    EXPECT_EQ(state, SetState{});
}
