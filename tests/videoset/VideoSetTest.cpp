#include "VideoSet.h"

#include "FakeEdit.h"
#include "LogLines.h"
#include "Logger.h"
#include "ProbeVideoEdit.h"
#include "TestRoot.h"
#include "WmvFixture.h"
#include "ZipFixture.h"

#include <QProcess>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

namespace fs = std::filesystem;
using zipfixture::Entry;
using zipfixture::Kind;

namespace {

// A file that cannot be opened reads as an empty string, so comparing the result with non-empty
// content also proves that the file exists.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces what the file held, and follows a link if the path is one. The temporary stream is
// closed before the function returns.
void WriteAll(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

using zipfixture::Le16;
using zipfixture::Le32;
using zipfixture::Le64;

// Offsets of the one entry's local header and central directory record.
struct Headers {
    std::size_t local = 0;
    std::size_t central = 0;
    // Where the entry's bytes begin, after the local header's variable-length name and extra
    // field.
    std::size_t data = 0;
};
// Takes the first header of either kind, so in an archive of several entries the result describes
// the first entry. The archive must hold both records: a failed search is not checked.
Headers FindHeaders(const std::string& zip) {
    Headers h;
    h.local = zip.find("PK\x03\x04");
    h.central = zip.find("PK\x01\x02");
    // ZIP numbers are little-endian. The casts matter where char is signed: a byte such as 0x80
    // would otherwise be sign-extended and spoil the sum.
    const auto u16 = [&](std::size_t at) {
        return static_cast<unsigned char>(zip[at]) | static_cast<unsigned char>(zip[at + 1]) << 8;
    };
    // A local header has 30 fixed bytes, with the name length at offset 26 and the extra field
    // length at 28. For "clip.wmv" without an extra field the data starts 30 + 8 + 0 = 38 bytes
    // in.
    h.data = h.local + 30 + u16(h.local + 26) + u16(h.local + 28);
    return h;
}

// A random-looking payload that deflate cannot shrink.
std::string Noise(std::size_t size, unsigned seed) {
    std::string s(size, '\0');
    // State of a 32-bit xorshift generator. It must not be zero, because zero maps to itself and
    // the payload would become a run of zeros that deflate shrinks well. Adding one makes seed 0
    // start at 1. The same seed gives the same bytes on each run, so a failure can be repeated.
    std::uint32_t x = seed * 2654435761u + 1;
    for (char& c : s) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x);
    }
    return s;
}

// What Tree() shows when the set has left nothing behind.
const std::vector<std::string> kClean = {"data", "outside"};
// What Tree() shows after Clear: the viewer's own folder stays, empty, until the set goes.
const std::vector<std::string> kCleared = {"data", "data/temp", "data/temp/viewer", "outside"};

// Gives each test a root with "in" for inputs, "outside" as the place no load may touch, and
// "data" for the set under test. The helpers read the state afterwards: channels from the set,
// lines from the log file, and files from the disk through Tree.
class VideoSetTest : public testing::Test {
protected:
    void SetUp() override {
        root_ = FreshTestRoot("videoset");
        fs::create_directories(root_ / "in");
        fs::create_directories(root_ / "outside");
        // Kept in a member because the tests with separate viewer processes redirect Log to the
        // file those processes write.
        log_file_ = root_ / "viewer.log";
        set_.SetDataFolder((root_ / "data").string());
        set_.SetVideoEdit(&fake_);
    }
    void TearDown() override {
        // Extracted files are deleted while their folder and the log still exist. The set itself
        // is destroyed later, with the fixture, when the root is already gone and the log
        // detached.
        set_.Clear();
        AppLog.SetLogFile("", 0);
        fs::remove_all(root_);
    }

    std::string Zip(const std::string& name, const std::vector<Entry>& entries) {
        const fs::path path = root_ / "in" / name;
        const std::string error = zipfixture::writeZip(path.string(), entries);
        // A failure is only noted here and the path returned all the same, as googletest's ASSERT
        // macros cannot be used in a function that returns a value.
        EXPECT_EQ(error, "");
        return path.string();
    }
    std::string Input(const std::string& name, const std::string& bytes) {
        WriteAll(root_ / "in" / name, bytes);
        return (root_ / "in" / name).string();
    }
    // The shared temp folder, and this set's own folder inside it.
    std::string SharedTemp() const { return (root_ / "data" / "temp").string(); }
    // Empty until the set has made its own folder for an archive. InTemp builds on it, so expected
    // paths must be computed after the load, not before.
    std::string Temp() const { return set_.GetTempFolder(); }
    std::string InTemp(const std::string& name) const { return Temp() + "/" + name; }

    // Log lines since the test began, without time stamps.
    std::vector<std::string> Log() const { return LogLines(log_file_.string()); }
    // Searches for a fragment in all lines since the test began. A check that something was not
    // logged therefore covers the earlier loads of the same test too.
    bool Logged(const std::string& part) const {
        const std::vector<std::string> lines = Log();
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }
    // Compares whole lines, so it also proves that nothing precedes or follows the text, such as a
    // second reason or an unescaped character.
    bool LoggedLine(const std::string& line) const {
        const std::vector<std::string> lines = Log();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // Every file and folder the test did not write itself, links not followed; the set's own
    // folder shows as "viewer".
    std::vector<std::string> Tree() const {
        std::vector<std::string> found;
        const std::string own = fs::path(set_.GetTempFolder()).filename().string();
        for (const auto& item : fs::recursive_directory_iterator(root_)) {
            std::string relative = fs::relative(item.path(), root_).string();
            // The set's folder name is not fixed, so it is replaced for comparison: "data/temp/"
            // is 10 characters, and what follows it, over the length of the name, becomes
            // "viewer". The check for an empty name is needed because the prefix would otherwise
            // match everything in the shared temp folder.
            if (!own.empty() && relative.starts_with("data/temp/" + own))
                relative.replace(10, own.size(), "viewer");
            // Leaves out the inputs and the log. The "viewer" prefix is tested against the path
            // from the root, so it drops viewer.log there but not data/temp/viewer.
            if (relative != "in" && !relative.starts_with("in/") && !relative.starts_with("viewer"))
                found.push_back(relative);
        }
        std::sort(found.begin(), found.end());
        return found;
    }
    std::vector<std::string> ChannelFiles() const {
        std::vector<std::string> names;
        for (const VideoChannel& c : set_.Channels)
            names.push_back(c.FileName);
        return names;
    }

    // Bytes of a one-second recording, written once per process and then shared by the tests that
    // need a file the probe can read. The process number in the file name keeps test processes
    // running at the same time from overwriting each other's file.
    static const std::string& WmvBytes() {
        static const std::string bytes = [] {
            const fs::path path = fs::temp_directory_path() /
                                  ("videoset-fixture-" + std::to_string(::getpid()) + ".wmv");
            fixture::WmvSpec spec;
            spec.duration_s = 1.0;
            EXPECT_EQ(fixture::writeWmv(path.string(), spec), "");
            std::string read = ReadAll(path);
            fs::remove(path);
            return read;
        }();
        return bytes;
    }

    fs::path root_;
    fs::path log_file_; // what Log() reads
    // Declared before set_, which holds its address, so that it is destroyed after the set.
    FakeEdit fake_;
    VideoSet set_;
};

// Only the last extension of the last path part counts, with slash and backslash both taken as
// separators. So ".wmv" passes without a stem, while "cam1.wmv/" and "dir.wmv\x" fail because
// their extension belongs to a folder. Near misses in length, "clip.wm", "clip.wmvx" and "k.tsv",
// must not match.
TEST(IsSupportedVideoName, ComparesTheLastExtensionWithoutCase) {
    const std::pair<const char*, bool> cases[] = {
        {"clip.wmv", true},    {"CLIP.WMV", true},    {"cam1/Clip.Wmv", true},
        {"a\\b\\c.wMv", true}, {".wmv", true},        {"clip.wmv.txt", false},
        {"clip.wmvx", false},  {"clip", false},       {"wmv", false},
        {"cam1/", false},      {"cam1.wmv/", false},  {"dir.wmv\\x", false},
        {"rec.zip", false},    {"", false},           {"clip.wm", false},
        {"cam.MP4", true},     {"a.m4v", true},       {"IMG_1.MOV", true},
        {"b.mkv", true},       {"c.webm", true},      {"MVI.AVI", true},
        {"d.ts", true},        {"00001.MTS", true},   {"e.m2ts", true},
        {"f.asf", true},       {"g.mp4.part", false}, {"h.flv", false},
        {"i.mpg", false},      {"j.mp3", false},      {"k.tsv", false}};
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(IsSupportedVideoName(name), expected) << name;
}

// Just one supported extension is cut, from the end: "rec.2024-05-01.wmv" keeps its inner dots,
// and "clip.wmv.txt" stays whole because .txt is not a video extension. A file named only ".wmv"
// gives an empty name.
TEST(ChannelName, IsTheFileNameWithoutFolderAndVideoExtension) {
    const std::pair<const char*, const char*> cases[] = {
        {"/tmp/viewer-1/cam1.wmv", "cam1"},
        {"/data/Front Door.WMV", "Front Door"},
        {"C:\\sets\\lobby.Wmv", "lobby"},
        {"/tmp/viewer-1/cam1 (2).wmv", "cam1 (2)"},
        {"/tmp/viewer-1/rec.2024-05-01.wmv", "rec.2024-05-01"},
        {"clip.wmv.txt", "clip.wmv.txt"},
        {"/data/clip", "clip"},
        {"/data/.wmv", ""},
        {"/cards/GOPR0001.MP4", "GOPR0001"},
        {"/cards/cam 2.webm", "cam 2"},
        {"/cards/00001.m2ts", "00001"},
        {"/cards/notes.txt", "notes.txt"}};
    for (const auto& [file_name, expected] : cases)
        EXPECT_EQ(ChannelName(file_name), expected) << file_name;
}

TEST_F(VideoSetTest, ChoosesTheReaderByExtensionInAnyCase) {
    const std::string zip_bytes = ReadAll(Zip("probe.zip", {{"a.wmv", "x"}}));
    const std::pair<std::string, LoadResult> cases[] = {
        {"clip.wmv", LoadResult::LoadOk},
        {"clip.WMV", LoadResult::LoadOk},
        {"rec.zip", LoadResult::LoadOk},
        {"rec.ZIP", LoadResult::LoadOk},
        {"movie.avi", LoadResult::LoadOk},
        {"phone.MP4", LoadResult::LoadOk},
        {"broadcast.ts", LoadResult::LoadOk},
        {"movie.flv", LoadResult::LoadUnsupported},
        {"noextension", LoadResult::LoadUnsupported},
        {"zip", LoadResult::LoadUnsupported}};
    for (const auto& [name, expected] : cases) {
        SCOPED_TRACE(name);
        // Names that are not recordings get the bytes of a valid archive. movie.flv and the two
        // names without an extension are therefore refused for their name alone, although their
        // content could be opened.
        const std::string path =
            Input(name, IsSupportedVideoName(name) ? std::string("wmv") : zip_bytes);
        EXPECT_EQ(set_.Load(path), expected);
        // Nothing may be logged after the opening line when the name is refused.
        if (expected == LoadResult::LoadUnsupported)
            EXPECT_EQ(Log().back(), "to load: " + path);
        else
            EXPECT_EQ(set_.Channels.size(), 1u);
        set_.Clear();
    }
}

TEST_F(VideoSetTest, SingleWmvIsUsedInPlaceAndNeverDeleted) {
    fake_.by_name["clip.wmv"] = FakeEdit::Measure(640, 480, 12.345);
    const std::string path = Input("clip.wmv", "video bytes");
    ASSERT_EQ(set_.Load(path), LoadResult::LoadOk);
    ASSERT_EQ(set_.Channels.size(), 1u);
    EXPECT_EQ(set_.Channels[0].FileName, path);
    EXPECT_EQ(set_.Channels[0].Source, path);
    EXPECT_EQ(set_.Channels[0].Width, 640);
    EXPECT_EQ(set_.Channels[0].Height, 480);
    // The channel keeps the full value while the log rounds to two decimals, 12.345 to 12.35.
    EXPECT_DOUBLE_EQ(set_.Channels[0].Duration, 12.345);
    EXPECT_TRUE(set_.GetExtractedFiles().empty());
    EXPECT_EQ(Log(), (std::vector<std::string>{"to load: " + path, "Reading WMV",
                                               "Video channel 640 x 480 duration: 12.35 s",
                                               "Max 640 x 480 duration: 12.35 s"}));
    // The recording is the user's own file and is not on the list of extracted files, so Clear
    // drops the channel and leaves the file. No temp folder was made for it either.
    set_.Clear();
    EXPECT_TRUE(fs::exists(path));
    EXPECT_TRUE(set_.Channels.empty());
    EXPECT_EQ(set_.GetTempFolder(), "");
    EXPECT_FALSE(fs::exists(SharedTemp()));
}

TEST_F(VideoSetTest, ArchiveWithOneVideoAndOneOtherEntryLogsEveryStep) {
    const std::string path = Zip("set.zip", {{"cam.wmv", "v"}, {"notes.txt", "n"}});
    ASSERT_EQ(set_.Load(path), LoadResult::LoadOk);
    // Entries are handled in archive order, and the lines are compared as a whole: extraction,
    // then measuring, then the skipped entry, then the maxima.
    EXPECT_EQ(Log(), (std::vector<std::string>{
                         "to load: " + path, "Reading ZIP.", "Extracting cam.wmv",
                         "File is extracted, now determine properties",
                         "Video channel 352 x 288 duration: 2.00 s",
                         "Skipping notes.txt (not a supported video filename)",
                         "Reading ZIP completed", "Max 352 x 288 duration: 2.00 s"}));
    EXPECT_EQ(ChannelFiles(), std::vector<std::string>{InTemp("cam.wmv")});
    EXPECT_EQ(set_.GetExtractedFiles(), std::vector<std::string>{InTemp("cam.wmv")});
    EXPECT_EQ(ReadAll(InTemp("cam.wmv")), "v");
    EXPECT_EQ(fs::path(Temp()).parent_path(), SharedTemp());

    // Clear deletes what was extracted but keeps the set's own folder for the next load, so
    // GetTempFolder still names it afterwards.
    set_.Clear();
    EXPECT_EQ(Tree(), kCleared);
    EXPECT_EQ(Log().back(), "Deleted " + InTemp("cam.wmv"));
    EXPECT_TRUE(set_.Channels.empty());
    EXPECT_TRUE(set_.GetExtractedFiles().empty());
    EXPECT_EQ(fs::path(Temp()).parent_path(), SharedTemp());
}

// No recording here is 1280 x 720: the width comes from b.wmv, the height from c.wmv and the
// duration from b.wmv again. Taking the size of the largest single recording would fail.
TEST_F(VideoSetTest, MaximaAreTakenPerDimension) {
    fake_.by_name["a.wmv"] = FakeEdit::Measure(640, 480, 3.0);
    fake_.by_name["b.wmv"] = FakeEdit::Measure(1280, 360, 5.5);
    fake_.by_name["c.wmv"] = FakeEdit::Measure(320, 720, 4.0);
    const std::string path = Zip("set.zip", {{"a.wmv", "a"}, {"b.wmv", "b"}, {"c.wmv", "c"}});
    ASSERT_EQ(set_.Load(path), LoadResult::LoadOk);
    EXPECT_EQ(set_.MaxWidth, 1280);
    EXPECT_EQ(set_.MaxHeight, 720);
    EXPECT_DOUBLE_EQ(set_.MaxDuration, 5.5);
    EXPECT_EQ(Log().back(), "Max 1280 x 720 duration: 5.50 s");
    EXPECT_EQ(ChannelFiles(),
              (std::vector<std::string>{InTemp("a.wmv"), InTemp("b.wmv"), InTemp("c.wmv")}));
    set_.Clear();
    EXPECT_EQ(set_.MaxWidth, 1280); // kept until the next read
}

// An archive without a supported name is an empty set, not an error. Compare the archive whose
// videos are all unreadable, which fails.
TEST_F(VideoSetTest, ArchiveWithoutVideoLoadsEmpty) {
    const std::string path =
        Zip("docs.zip", {{"readme.txt", "r"}, {"cam1/", "", Kind::Folder}, {"cam1/a.txt", "a"}});
    ASSERT_EQ(set_.Load(path), LoadResult::LoadOk);
    EXPECT_TRUE(set_.Channels.empty());
    const std::vector<std::string> log = Log();
    // Stops the test before size() - 2 could wrap around on a log that is too short.
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], "Reading ZIP completed");
    EXPECT_EQ(log.back(), "Max 0 x 0 duration: 0.00 s");
    EXPECT_TRUE(Logged("Skipping cam1/ (not a supported video filename)"));
}

// Folders inside an archive are not recreated: cam1/clip.wmv is written as clip.wmv directly in
// the set's folder, and the measuring object must be asked for that path and not for the entry's
// name.
TEST_F(VideoSetTest, EntriesInFoldersAreFoundWhereTheyWereExtracted) {
    const std::string path = Zip("set.zip", {{"cam1/", "", Kind::Folder}, {"cam1/clip.wmv", "c1"}});
    ASSERT_EQ(set_.Load(path), LoadResult::LoadOk);
    EXPECT_EQ(ChannelFiles(), std::vector<std::string>{InTemp("clip.wmv")});
    EXPECT_EQ(fake_.asked, std::vector<std::string>{InTemp("clip.wmv")});
    EXPECT_FALSE(Logged("Extraction failed"));
    set_.Clear();
    EXPECT_EQ(Tree(), kCleared);
}

// Each keeps its own file, and says which entry it comes from.
TEST_F(VideoSetTest, CollidingBareNamesGetTheirOwnFiles) {
    const std::string path = Zip("set.zip", {{"cam1/clip.wmv", "one"},
                                             {"cam2/clip.wmv", "two"},
                                             {"clip (2).wmv", "three"},
                                             {"cam3\\clip.wmv", "four"}});
    ASSERT_EQ(set_.Load(path), LoadResult::LoadOk);
    struct Expected {
        std::string file, bytes, source;
    };
    // The first clip.wmv keeps its name and the second becomes "clip (2).wmv". The entry really
    // called that then finds its name taken and gets a suffix of its own. For the fourth, both
    // clip.wmv and "clip (2).wmv" are taken, so it becomes "clip (3).wmv". Its backslash is read
    // as a folder separator, yet Source keeps the entry name as stored.
    const std::vector<Expected> expected = {{"clip.wmv", "one", "cam1/clip.wmv"},
                                            {"clip (2).wmv", "two", "cam2/clip.wmv"},
                                            {"clip (2) (2).wmv", "three", "clip (2).wmv"},
                                            {"clip (3).wmv", "four", "cam3\\clip.wmv"}};
    ASSERT_EQ(set_.Channels.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(set_.Channels[i].FileName, InTemp(expected[i].file));
        EXPECT_EQ(ReadAll(InTemp(expected[i].file)), expected[i].bytes);
        EXPECT_EQ(set_.Channels[i].Source, expected[i].source);
    }
    // A second read without clearing keeps every earlier file too.
    ASSERT_EQ(set_.Load(Zip("more.zip", {{"clip.wmv", "five"}})), LoadResult::LoadOk);
    // Four files are still on disk, with clip.wmv, (2) and (3) taken, so the new one becomes "clip
    // (4).wmv".
    EXPECT_EQ(set_.Channels.back().FileName, InTemp("clip (4).wmv"));
    EXPECT_EQ(ReadAll(InTemp("clip.wmv")), "one");
    set_.Clear();
    EXPECT_EQ(Tree(), kCleared);
}

TEST_F(VideoSetTest, UnopenableFilesFailWithTheReasonLogged) {
    // Noise keeps the archive near 100 KB, so cutting it in half loses the directory at its end.
    // Cutting only 10 bytes damages the end record, which is 22 bytes long without a comment, and
    // leaves the directory before it whole.
    const std::string good = ReadAll(Zip("good.zip", {{"a.wmv", Noise(100000, 1)}}));
    fake_.by_name["garbage.wmv"] = FakeEdit::Unreadable();
    const std::pair<std::string, std::string> cases[] = {
        {"text.zip", "this is not an archive"},
        {"empty.zip", ""},
        {"truncated.zip", good.substr(0, good.size() / 2)},
        {"tail-cut.zip", good.substr(0, good.size() - 10)},
        {"garbage.wmv", "not a video"}};
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        const std::string path = Input(name, bytes);
        EXPECT_EQ(set_.Load(path), LoadResult::LoadOpenFailed);
        EXPECT_TRUE(set_.Channels.empty());
        // The archive line is matched up to the colon, because the reason after it differs from
        // case to case.
        EXPECT_TRUE(Logged(name.ends_with(".zip")
                               ? "Could not open archive " + path + ": "
                               : "Could not read video " + path + ": no video stream"));
        set_.Clear();
    }
    EXPECT_EQ(set_.Load((root_ / "in" / "missing.zip").string()), LoadResult::LoadOpenFailed);
    set_.Clear();
    // The set's own folder exists although no archive could be opened, and there is nothing in it.
    EXPECT_EQ(Tree(), kCleared);
}

TEST_F(VideoSetTest, UnreadableChannelsAreLeftOutButStillDeleted) {
    fake_.by_name["bad.wmv"] = FakeEdit::Unreadable();
    const std::string path =
        Zip("set.zip", {{"good.wmv", "g"}, {"bad.wmv", "b"}, {"other.wmv", "o"}});
    ASSERT_EQ(set_.Load(path), LoadResult::LoadOk);
    // One refused recording does not fail the archive; the channels before and after it stay in
    // order.
    EXPECT_EQ(ChannelFiles(), (std::vector<std::string>{InTemp("good.wmv"), InTemp("other.wmv")}));
    // Deleted as soon as the probe refuses it, not at the next Clear.
    EXPECT_EQ(set_.GetExtractedFiles(),
              (std::vector<std::string>{InTemp("good.wmv"), InTemp("other.wmv")}));
    EXPECT_TRUE(Logged("Could not read video " + InTemp("bad.wmv") + ": no video stream"));
    EXPECT_TRUE(LoggedLine("Deleted " + InTemp("bad.wmv")));
    // The tree is read before Clear, to show that the refused file is already gone from the disk
    // and not just from the list.
    EXPECT_EQ(Tree(), (std::vector<std::string>{"data", "data/temp", "data/temp/viewer",
                                                "data/temp/viewer/good.wmv",
                                                "data/temp/viewer/other.wmv", "outside"}));
    set_.Clear();
    EXPECT_EQ(Tree(), kCleared);
}

TEST_F(VideoSetTest, ArchiveWhoseVideosAreAllUnreadableFails) {
    fake_.by_name["bad.wmv"] = FakeEdit::Unreadable();
    const std::string path = Zip("set.zip", {{"bad.wmv", "b"}, {"readme.txt", "r"}});
    // There was a recording but none could be read, so the load fails. The text file beside it
    // makes no difference.
    EXPECT_EQ(set_.Load(path), LoadResult::LoadOpenFailed);
    EXPECT_TRUE(set_.Channels.empty());
    EXPECT_EQ(Log().back(), "No readable video in " + path);
    EXPECT_TRUE(set_.GetExtractedFiles().empty());
    EXPECT_EQ(Tree(), kCleared);
    set_.Clear();
    EXPECT_EQ(Tree(), kCleared);
}

TEST_F(VideoSetTest, HostileNamesNeverLeaveTheTempFolder) {
    // 304 bytes, more than the 255 that common file systems allow for one name.
    const std::string long_name = std::string(300, 'x') + ".wmv";
    const std::string path = Zip("evil.zip", {{"../../outside/up.wmv", "1"},
                                              {"/tmp/absolute.wmv", "2"},
                                              {"C:\\Windows\\drive.wmv", "3"},
                                              {"..\\..\\back.wmv", "4"},
                                              {"line\nbreak.wmv", "6"},
                                              {long_name, "7"},
                                              {"cam/../..", "8"}});
    ASSERT_EQ(set_.Load(path), LoadResult::LoadOk);
    // Folders, drive letters and ".." are dropped by keeping only the part after the last slash or
    // backslash: "../../outside/up.wmv" lands as up.wmv in the set's folder. Names with a control
    // character or too many bytes are refused, not altered. "cam/../.." ends in "..", which is no
    // video name.
    EXPECT_EQ(ChannelFiles(), (std::vector<std::string>{InTemp("up.wmv"), InTemp("absolute.wmv"),
                                                        InTemp("drive.wmv"), InTemp("back.wmv")}));
    EXPECT_EQ(Tree(), (std::vector<std::string>{
                          "data", "data/temp", "data/temp/viewer", "data/temp/viewer/absolute.wmv",
                          "data/temp/viewer/back.wmv", "data/temp/viewer/drive.wmv",
                          "data/temp/viewer/up.wmv", "outside"}));
    // The line break is written as \x0a, so the entry cannot start a log line of its own.
    EXPECT_TRUE(LoggedLine("Skipping line\\x0abreak.wmv (control character in file name)"));
    EXPECT_TRUE(Logged("Skipping " + long_name + " (file name too long)"));
    EXPECT_TRUE(Logged("Skipping cam/../.. (not a supported video filename)"));
}

// Every recording format may be a channel of an archive, and every name of one is checked as a
// .wmv's is.
TEST_F(VideoSetTest, AnArchivesChannelsMayBeAnyRecordingFormat) {
    // A symbolic link is stored in an archive as an entry whose data is the link's target.
    Entry link{"link.MOV", "/etc/passwd", Kind::Symlink};
    const std::string path = Zip("set.zip", {{"cam1.MP4", "1"},
                                             {"day/cam2.mkv", "2"},
                                             {"../../up.ts", "3"},
                                             {"cam\nline.avi", "4"},
                                             link,
                                             {"cam3.m2ts", "5"},
                                             {"cam4.mp4.txt", "6"}});
    ASSERT_EQ(set_.Load(path), LoadResult::LoadOk);
    EXPECT_EQ(ChannelFiles(), (std::vector<std::string>{InTemp("cam1.MP4"), InTemp("cam2.mkv"),
                                                        InTemp("up.ts"), InTemp("cam3.m2ts")}));
    EXPECT_EQ(set_.Channels[1].Source, "day/cam2.mkv");
    EXPECT_TRUE(LoggedLine("Skipping cam\\x0aline.avi (control character in file name)"));
    EXPECT_TRUE(LoggedLine("Skipping link.MOV (symbolic link)"));
    // The last extension decides, so ".mp4" in the middle of the name does not make it a
    // recording.
    EXPECT_TRUE(LoggedLine("Skipping cam4.mp4.txt (not a supported video filename)"));
    EXPECT_EQ(ReadAll(InTemp("up.ts")), "3");
}

TEST_F(VideoSetTest, LinksEncryptionAndUnknownMethodsAreSkippedBeforeExtracting) {
    Entry link{"link.wmv", "/etc/passwd", Kind::Symlink};
    Entry secret{"secret.wmv", "s"};
    secret.encrypt = true;
    const std::string plain = Zip("plain.zip", {{"odd.wmv", Noise(5000, 2)}});
    std::string odd = ReadAll(plain);
    const Headers h = FindHeaders(odd);
    // The compression method is at offset 8 of the local header and offset 10 of the directory
    // record. Both are changed so that the two agree, and two bytes replace two, which keeps the
    // other offsets valid.
    odd.replace(h.local + 8, 2, Le16(9)); // Deflate64, as some Windows tools write
    odd.replace(h.central + 10, 2, Le16(9));

    const std::string mixed = Zip("mixed.zip", {link, secret, {"fine.wmv", "f"}});
    ASSERT_EQ(set_.Load(mixed), LoadResult::LoadOk);
    EXPECT_EQ(ChannelFiles(), std::vector<std::string>{InTemp("fine.wmv")});
    EXPECT_TRUE(Logged("Skipping link.wmv (symbolic link)"));
    EXPECT_TRUE(Logged("Skipping secret.wmv (encrypted)"));
    // The skip has to come before extraction is announced, not as a failure afterwards.
    EXPECT_FALSE(Logged("Extracting link.wmv"));
    EXPECT_FALSE(Logged("Extracting secret.wmv"));

    const std::string odd_path = Input("odd.zip", odd);
    // The archive's only recording was skipped, which counts as holding no readable video. The set
    // was not cleared since the mixed archive.
    EXPECT_EQ(set_.Load(odd_path), LoadResult::LoadOpenFailed);
    EXPECT_TRUE(Logged("Skipping odd.wmv (unsupported compression method 9)"));
    EXPECT_EQ(Log().back(), "No readable video in " + odd_path);
    set_.Clear();
    EXPECT_EQ(Tree(), kCleared);
}

TEST_F(VideoSetTest, ExtractionReplacesLinksInsteadOfWritingThroughThem) {
    WriteAll(root_ / "outside" / "precious.txt", "precious");
    // This load is here only to create the set's own folder; Clear keeps the folder, so a link can
    // be planted in it under the name the next entry will use.
    ASSERT_EQ(set_.Load(Zip("first.zip", {{"first.wmv", "1"}})), LoadResult::LoadOk);
    set_.Clear();
    fs::create_symlink(root_ / "outside" / "precious.txt", InTemp("clip.wmv"));
    ASSERT_EQ(set_.Load(Zip("set.zip", {{"clip.wmv", "new"}})), LoadResult::LoadOk);
    // Opening the link for writing would have overwritten its target. The target must keep its
    // text, and the link's place must be taken by a regular file.
    EXPECT_EQ(ReadAll(root_ / "outside" / "precious.txt"), "precious");
    EXPECT_FALSE(fs::is_symlink(InTemp("clip.wmv")));
    EXPECT_EQ(ReadAll(InTemp("clip.wmv")), "new");
}

TEST_F(VideoSetTest, TempFolderThatIsALinkOrAFileIsRefusedAndNamed) {
    const std::string path = Zip("set.zip", {{"clip.wmv", "new"}});
    // Each row puts something unusable in the place of the shared temp folder. The actions are
    // stored as functions because they have to run inside the loop, after the row before has been
    // cleaned away.
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"link", [&] { fs::create_directory_symlink(root_ / "outside", SharedTemp()); }},
        {"file", [&] { WriteAll(SharedTemp(), "not a folder"); }},
    };
    for (const auto& [label, spoil] : cases) {
        SCOPED_TRACE(label);
        // On a link this removes the link itself and not the folder it points to.
        fs::remove_all(SharedTemp());
        spoil();
        EXPECT_EQ(set_.Load(path), LoadResult::LoadCannotWrite);
        // The shortfall names the shared temp folder, as the set's own folder cannot be made
        // inside it.
        EXPECT_EQ(set_.GetShortfall().folder, SharedTemp());
        EXPECT_TRUE(Logged("Temp folder " + SharedTemp() + " is not usable: "));
        EXPECT_TRUE(set_.Channels.empty());
    }
    // Nothing was created through the link.
    EXPECT_TRUE(fs::is_empty(root_ / "outside"));
    fs::remove(SharedTemp());
}

TEST_F(VideoSetTest, ArchiveLargerThanTheFreeSpaceIsRefusedWithTheFigures) {
    const std::string path = (root_ / "in" / "huge.zip").string();
    // 2 to the power 42, or 4398046511104 bytes (4 TiB).
    constexpr std::uint64_t kDeclared = 1ull << 42; // more than this machine's disk holds
    ASSERT_EQ(zipfixture::writeHugeStoredZip(path, "huge.wmv", kDeclared), "");
    EXPECT_EQ(set_.Load(path), LoadResult::LoadNoSpace);
    EXPECT_EQ(set_.GetShortfall().folder, Temp());
    EXPECT_EQ(set_.GetShortfall().needed_bytes, kDeclared);
    EXPECT_LT(set_.GetShortfall().free_bytes, kDeclared);
    EXPECT_TRUE(Logged("Not enough space in " + Temp() + " for " + path + ": " +
                       std::to_string(kDeclared) + " bytes needed, " +
                       std::to_string(set_.GetShortfall().free_bytes) + " available"));
    // The space is checked against the declared size before the first entry is extracted, so
    // nothing has been written when the load is refused.
    EXPECT_FALSE(Logged("Extracting "));
    EXPECT_EQ(Tree(), kCleared);
}

// One entry at fault costs that entry only: a name that claims to be UTF-8 and is not, or a stored
// entry that declares more data than lies before the next entry.
TEST_F(VideoSetTest, AFaultyEntryIsRefusedAndTheOthersLoad) {
    // Stored entries hold their data as it is, so sizes and contents can be changed by offset
    // without compressing again.
    const auto stored = [](const std::string& name, const std::string& data) {
        Entry e{name, data};
        e.store = true;
        return e;
    };
    const auto set_bit = [](std::string& zip, std::size_t at, unsigned char bit) {
        zip[at] = static_cast<char>(static_cast<unsigned char>(zip[at]) | bit);
    };
    struct FaultCase {
        const char* label;
        std::string middle; // the second entry's name
        std::function<void(std::string&)> spoil;
        std::string line;
        std::vector<std::string> channels;
    };
    const FaultCase cases[] = {
        {"FalseUtf8Name",
         "bXX.wmv",
         [&](std::string& zip) {
             // The name occurs in the local header and again in the directory, and both copies are
             // changed. Two bytes replace the two X's, so lengths and offsets stay right.
             for (std::size_t at = zip.find("bXX.wmv"); at != std::string::npos;
                  at = zip.find("bXX.wmv", at + 1)) {
                 zip.replace(at + 1, 2, "\xC3\x28"); // a lead byte without its continuation
                 // The flag's high byte, in the local header or the directory record before it.
                 const bool local = zip.compare(at - 30, 4, "PK\x03\x04") == 0;
                 // The name follows 30 fixed bytes in a local header and 46 in a directory record.
                 // The flags' high byte is at offset 7 and 9 of them, so going back 23 or 37 bytes
                 // from the name reaches it. Bit 0x08 there declares the name to be UTF-8.
                 set_bit(zip, at - (local ? 30 - 7 : 46 - 9), 0x08);
             }
         },
         " (file name is not valid UTF-8)",
         {"a.wmv", "c.wmv"}},
        {"OverlappingStoredEntry",
         "b.wmv",
         [&](std::string& zip) {
             // With three entries in the archive this finds the first one, a.wmv. Its 13 data
             // bytes are declared as 18, so they would run 5 bytes into the header of entry 2.
             // Only a.wmv is refused; b.wmv itself is intact.
             const Headers h = FindHeaders(zip);
             // Both sizes, in the local header and in the directory, five bytes too large.
             for (const std::size_t at :
                  {h.local + 18, h.local + 22, h.central + 20, h.central + 24})
                 zip[at] = static_cast<char>(zip[at] + 5);
         },
         "Skipping a.wmv (its data reaches into entry 2)",
         {"b.wmv", "c.wmv"}},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.label);
        std::string zip = ReadAll(
            Zip("set.zip", {stored("a.wmv", "first channel"), stored(c.middle, "second channel"),
                            stored("c.wmv", "third channel")}));
        c.spoil(zip);
        const std::string path = Input("spoilt.zip", zip);
        EXPECT_EQ(set_.Load(path), LoadResult::LoadOk);
        // Built after the load, because the set's folder has no name before the first archive is
        // read.
        std::vector<std::string> expected;
        for (const std::string& name : c.channels)
            expected.push_back(InTemp(name));
        EXPECT_EQ(ChannelFiles(), expected);
        EXPECT_TRUE(Logged(c.line)) << c.line;
        set_.Clear();
    }
}

TEST_F(VideoSetTest, DamagedEntriesLeaveNoPartialFile) {
    const std::string stored = [&] {
        Entry e{"clip.wmv", Noise(300000, 3)};
        e.store = true;
        return ReadAll(Zip("stored.zip", {e}));
    }();
    std::string crc = stored;
    const Headers sh = FindHeaders(crc);
    // Changes one byte 1000 bytes into the data. The entry is stored, so no decompressor can
    // stumble over it and only the checksum reveals the change.
    crc[sh.data + 1000] = static_cast<char>(crc[sh.data + 1000] ^ 0x55);

    // Declares far less than its deflated data holds, the way a zip bomb does.
    std::string bomb = ReadAll(Zip("zeros.zip", {{"clip.wmv", std::string(2'000'000, '\0')}}));
    const Headers bh = FindHeaders(bomb);
    // Offset 22 of the local header and 24 of the directory record hold the uncompressed size.
    // Both now say 1000 instead of 2000000, while the compressed data is left alone, so the excess
    // shows only as the data is being unpacked.
    bomb.replace(bh.local + 22, 4, Le32(1000));
    bomb.replace(bh.central + 24, 4, Le32(1000));

    struct DamageCase {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    const DamageCase cases[] = {{"crc.zip", crc, "CRC error"},
                                {"bomb.zip", bomb, "entry holds more data than its declared size"}};
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Input(c.name, c.bytes);
        EXPECT_EQ(set_.Load(path), LoadResult::LoadOpenFailed);
        EXPECT_TRUE(LoggedLine(std::string("Could not extract clip.wmv: ") + c.reason));
        EXPECT_TRUE(Logged("Extraction failed. File does not exist"));
        // Compared before Clear, so the partial file must have been removed by the load itself.
        EXPECT_EQ(Tree(), kCleared);
        set_.Clear();
    }
}

// One deflated entry declaring a petabyte, in zip64 form.
std::string PetabyteArchive() {
    const std::string name = "huge.wmv";
    // The length is given because the second byte is zero, at which a plain string literal would
    // end.
    const std::string data("\x03\x00", 2); // an empty final deflate block
    const std::uint64_t declared = 1ull << 50;
    // The ZIP64 extra field: its id, the 16 bytes that follow, then the uncompressed and the
    // compressed size as 64-bit numbers.
    const std::string zip64 = Le16(1) + Le16(16) + Le64(declared) + Le64(data.size());
    // The fields from the flags to the extra field length stand in the same order in a local
    // header and in a directory record, so one string serves both. Sizes of 0xFFFFFFFF tell a
    // reader to take them from the ZIP64 field.
    const std::string common = Le16(0) + Le16(8) + Le16(0) + Le16(0x21) + Le32(0) +
                               Le32(0xFFFFFFFF) + Le32(0xFFFFFFFF) + Le16(name.size()) +
                               Le16(zip64.size());
    const std::string local = Le32(0x04034b50) + Le16(45) + common + name + zip64 + data;
    const std::string central = Le32(0x02014b50) + Le16(45) + Le16(45) + common + Le16(0) +
                                Le16(0) + Le16(0) + Le32(0) + Le32(0) + name + zip64;
    // The end record gives the directory's size and its offset. The offset equals local.size(),
    // because the directory directly follows the only entry.
    const std::string end = Le32(0x06054b50) + Le16(0) + Le16(0) + Le16(1) + Le16(1) +
                            Le32(central.size()) + Le32(local.size()) + Le16(0);
    return local + central + end;
}

// Stored entries nested like a quine: each entry's data holds the next entry whole, local header
// included, so every byte is extracted again by every entry before it.
std::string NestedArchive(int entries) {
    std::string tail = "innermost recording";
    std::vector<std::pair<std::string, std::string>> locals; // innermost first: name, header
    // Built from the inside out. With two entries, n2 first wraps the innermost text, then n1
    // wraps n2's header and data together, so the result is header n1, header n2, text. Each step
    // turns the whole of tail into the data of the next entry.
    for (int i = entries; i >= 1; --i) {
        const std::string name = "n" + std::to_string(i) + ".wmv";
        // Taken over exactly the bytes the entry declares, so the checksums are right and the
        // overlap is the only fault.
        const std::uint32_t crc = static_cast<std::uint32_t>(
            ::crc32(0, reinterpret_cast<const Bytef*>(tail.data()), tail.size()));
        const std::string common = Le16(0) + Le16(0) + Le16(0) + Le16(0x21) + Le32(crc) +
                                   Le32(tail.size()) + Le32(tail.size()) + Le16(name.size()) +
                                   Le16(0);
        const std::string local = Le32(0x04034b50) + Le16(20) + common + name;
        locals.emplace_back(name, common);
        tail = local + tail;
    }
    std::string central;
    std::size_t offset = 0;
    // locals is innermost first, so it is walked backwards to list n1 first in the directory.
    for (auto it = locals.rbegin(); it != locals.rend(); ++it) {
        central += Le32(0x02014b50) + Le16(20) + Le16(20) + it->second + Le16(0) + Le16(0) +
                   Le16(0) + Le32(0) + Le32(offset) + it->first;
        // An entry's data begins with the next entry's header, so offsets grow by one header and
        // name only. "n1.wmv" has 6 bytes, which puts n1 at 0 and n2 at 36.
        offset += 30 + it->first.size();
    }
    const std::string end = Le32(0x06054b50) + Le16(0) + Le16(0) + Le16(entries) + Le16(entries) +
                            Le32(central.size()) + Le32(tail.size()) + Le16(0);
    return tail + central + end;
}

TEST_F(VideoSetTest, ArchivesThatInflateFarBeyondTheirSizeAreRefusedBeforeWriting) {
    // 40 << 20 is 41943040 zero bytes, which deflate to a tiny fraction of that. The small entry
    // beside them shows that only the oversized one is refused.
    const std::string zeros =
        ReadAll(Zip("zeros.zip", {{"zeros.wmv", std::string(40 << 20, '\0')}, {"fine.wmv", "f"}}));
    struct HostileCase {
        const char* name;
        std::string bytes;
        LoadResult result;
        std::string line; // logged, with "$" for the archive's path
    };
    // The first two rows are refused entry by entry, and the petabyte archive fails because it has
    // no other recording. Overlapping entries condemn the archive as a whole, so it is reported as
    // one that cannot be opened.
    const HostileCase cases[] = {
        {"zeros.zip", zeros, LoadResult::LoadOk,
         "Skipping zeros.wmv (declares 41943040 bytes for "},
        {"petabyte.zip", PetabyteArchive(), LoadResult::LoadOpenFailed,
         "Skipping huge.wmv (declares 1125899906842624 bytes for 2 compressed bytes)"},
        {"nested.zip", NestedArchive(40), LoadResult::LoadOpenFailed,
         "Could not open archive $: entries 1 and 2 overlap"},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Input(c.name, c.bytes);
        EXPECT_EQ(set_.Load(path), c.result);
        std::string line = c.line;
        if (const std::size_t at = line.find('$'); at != std::string::npos)
            line.replace(at, 1, path);
        EXPECT_TRUE(Logged(line)) << line;
        EXPECT_EQ(set_.Channels.size(), c.result == LoadResult::LoadOk ? 1u : 0u);
        // Only fine.wmv may ever be announced as being extracted, which shows that the refusals
        // come before writing. The log also holds the lines of earlier rows, and the condition
        // fits those too.
        for (const std::string& logged : Log())
            EXPECT_FALSE(logged.starts_with("Extracting ") && !logged.ends_with("fine.wmv"))
                << logged;
        set_.Clear();
        EXPECT_EQ(Tree(), kCleared);
    }
}

TEST_F(VideoSetTest, WriteFailureMidEntryRemovesThePartialFile) {
    const std::string path = [&] {
        Entry e{"big.wmv", Noise(1'000'000, 4)};
        // Stored, so that all 1000000 bytes have to be written and pass the limit of 200000 set
        // below. The small entry after it shows that the load goes on.
        e.store = true;
        return Zip("big.zip", {e, {"small.wmv", "s"}});
    }();
    // In this style the child process starts the test program again and runs this test from the
    // beginning. It therefore has its own process number and its own root folder, and removing
    // that root does not disturb the parent.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The file-size limit fails the write just as a full disk does, without filling one.
    const auto load_with_small_limit = [&] {
        ::signal(SIGXFSZ, SIG_IGN);
        // Exceeding this limit raises SIGXFSZ, which ends a process by default. With the signal
        // ignored, the write fails instead with "File too large".
        const rlimit limit{200'000, 200'000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // Failed expectations in the child would not reach the parent, so all checks are joined
        // into one value that becomes the exit code.
        const bool ok = set_.Load(path) == LoadResult::LoadOk &&
                        ChannelFiles() == std::vector<std::string>{InTemp("small.wmv")} &&
                        Logged("Could not extract big.wmv: File too large") &&
                        Tree() == std::vector<std::string>{"data", "data/temp", "data/temp/viewer",
                                                           "data/temp/viewer/small.wmv", "outside"};
        fs::remove_all(root_); // no TearDown runs in this process
        std::_Exit(ok ? 0 : 1);
    };
    EXPECT_EXIT(load_with_small_limit(), testing::ExitedWithCode(0), "");
}

TEST_F(VideoSetTest, ProgressCoversTheDeclaredBytes) {
    // 600000 deflated and 700000 stored bytes make the total of 1300000. The text entry is not
    // counted, or the total would be one higher.
    Entry a{"a.wmv", Noise(600'000, 5)};
    Entry b{"b.wmv", Noise(700'000, 6)};
    b.store = true;
    const std::string path = Zip("set.zip", {a, {"skip.txt", "t"}, b});
    std::vector<std::pair<std::uint64_t, std::uint64_t>> calls;
    ASSERT_EQ(set_.Load(path, [&](std::uint64_t done,
                                  std::uint64_t total) { calls.emplace_back(done, total); }),
              LoadResult::LoadOk);
    ASSERT_GT(calls.size(), 2u);
    // The first call comes before anything is extracted, and the last one reports exactly the
    // total.
    EXPECT_EQ(calls.front(), std::make_pair(std::uint64_t{0}, std::uint64_t{1'300'000}));
    EXPECT_EQ(calls.back(), std::make_pair(std::uint64_t{1'300'000}, std::uint64_t{1'300'000}));
    for (std::size_t i = 1; i < calls.size(); ++i) {
        // Progress may repeat a value but not go back, and the total stays the same throughout.
        EXPECT_GE(calls[i].first, calls[i - 1].first);
        EXPECT_EQ(calls[i].second, 1'300'000u);
    }
}

TEST_F(VideoSetTest, CancelledLoadLeavesNothingOfItBehind) {
    // Gives the set a channel and a file that both cancelled loads below must leave in place.
    ASSERT_EQ(set_.Load(Zip("first.zip", {{"first.wmv", "1"}})), LoadResult::LoadOk);
    const std::string path =
        Zip("set.zip", {{"a.wmv", Noise(600'000, 7)}, {"b.wmv", Noise(900'000, 8)}});

    struct CancelCase {
        const char* what;
        std::uint64_t cancel_after_bytes; // 0: cancelled before the load starts
    };
    // 700000 bytes lie past the 600000 of a.wmv, so the cancel arrives with one file complete and
    // b.wmv under way. Both have to disappear.
    for (const CancelCase& c : {CancelCase{"before", 0}, CancelCase{"mid-entry", 700'000}}) {
        SCOPED_TRACE(c.what);
        std::atomic<bool> cancel{c.cancel_after_bytes == 0};
        const LoadResult result = set_.Load(
            path,
            [&](std::uint64_t done, std::uint64_t) {
                // The test for zero keeps the first case from using the callback: there the flag
                // is already raised when the load starts.
                if (c.cancel_after_bytes && done >= c.cancel_after_bytes)
                    cancel = true;
            },
            &cancel);
        EXPECT_EQ(result, LoadResult::LoadCancelled);
        // The set goes back to what it held before, in its channels, its list of extracted files
        // and on disk.
        EXPECT_EQ(ChannelFiles(), std::vector<std::string>{InTemp("first.wmv")});
        EXPECT_EQ(set_.GetExtractedFiles(), std::vector<std::string>{InTemp("first.wmv")});
        EXPECT_EQ(Tree(), (std::vector<std::string>{"data", "data/temp", "data/temp/viewer",
                                                    "data/temp/viewer/first.wmv", "outside"}));
        EXPECT_EQ(Log().back(), "Loading cancelled: " + path);
    }
}

TEST_F(VideoSetTest, Cp437NamesArriveAsUtf8) {
    // The byte 82 is "é" in code page 437 and C3 A9 in UTF-8. The converted form is used for the
    // file as well as for the log.
    Entry e{"caf\x82.wmv", "c"};
    e.cp437 = true;
    ASSERT_EQ(set_.Load(Zip("set.zip", {e})), LoadResult::LoadOk);
    EXPECT_EQ(ChannelFiles(), std::vector<std::string>{InTemp("caf\xC3\xA9.wmv")});
    EXPECT_TRUE(Logged("Extracting caf\xC3\xA9.wmv"));
}

TEST_F(VideoSetTest, ClearDeletesTheFilesAndTheEndOfTheSetRemovesItsFolder) {
    std::string folder;
    {
        // A set of its own in an inner scope, so that its destructor runs before the last checks.
        // The fixture's set loads nothing here and has no folder in the tree.
        VideoSet set;
        set.SetDataFolder((root_ / "data").string());
        set.SetVideoEdit(&fake_);
        ASSERT_EQ(set.Load(Zip("set.zip", {{"a.wmv", "a"}, {"b.wmv", "b"}})), LoadResult::LoadOk);
        folder = set.GetTempFolder();
        // One extracted file vanishes and a foreign one appears. Clear must report the missing
        // file and still delete b.wmv, and it leaves stray.txt because it deletes only what the
        // set extracted.
        fs::remove(folder + "/a.wmv");
        WriteAll(folder + "/stray.txt", "not ours");
        set.Clear();
        EXPECT_TRUE(set.GetExtractedFiles().empty());
        EXPECT_TRUE(LoggedLine("Deleted " + folder + "/b.wmv"));
        EXPECT_TRUE(LoggedLine("Could not delete " + folder + "/a.wmv: No such file or directory"));
        EXPECT_TRUE(fs::exists(folder + "/stray.txt"));

        ASSERT_EQ(set.Load(Zip("next.zip", {{"c.wmv", "c"}})), LoadResult::LoadOk);
        // The folder is made once per set and used again after Clear.
        EXPECT_EQ(set.GetTempFolder(), folder);
    }
    // Unlike Clear, the destructor removes the folder with everything in it, including stray.txt.
    EXPECT_EQ(Log().back(), "Deleted " + folder);
    EXPECT_EQ(Tree(), (std::vector<std::string>{"data", "data/temp", "outside"}));
}

TEST_F(VideoSetTest, WithoutDataFolderNoArchiveIsExtracted) {
    // No data folder is set, so there is nowhere to extract to. The load must fail and say so, and
    // not fall back on some other folder.
    VideoSet bare;
    bare.SetVideoEdit(&fake_);
    EXPECT_EQ(bare.Load(Zip("set.zip", {{"a.wmv", "a"}})), LoadResult::LoadOpenFailed);
    EXPECT_TRUE(Logged("No data folder to extract into"));
    EXPECT_EQ(bare.GetTempFolder(), "");
}

TEST_F(VideoSetTest, MeasuresWrittenRecordingsWithTheProbe) {
    ProbeVideoEdit probe;
    set_.SetVideoEdit(&probe);
    // Two full recordings and one cut after 300 bytes. The real probe has to measure the first two
    // and refuse the third, which costs only that channel.
    const std::string path = Zip("set.zip", {{"cam1/clip.wmv", WmvBytes()},
                                             {"cam2/clip.wmv", WmvBytes()},
                                             {"broken.wmv", WmvBytes().substr(0, 300)}});
    ASSERT_EQ(set_.Load(path), LoadResult::LoadOk);
    ASSERT_EQ(ChannelFiles(),
              (std::vector<std::string>{InTemp("clip.wmv"), InTemp("clip (2).wmv")}));
    for (const VideoChannel& c : set_.Channels) {
        EXPECT_EQ(c.Width, 352);
        EXPECT_EQ(c.Height, 288);
        // The length is read from a written file, so it is compared with a tolerance, while the
        // size must match exactly.
        EXPECT_NEAR(c.Duration, 1.0, 0.1);
    }
    EXPECT_TRUE(Logged("Could not read video " + InTemp("broken.wmv")));
}

TEST_F(VideoSetTest, SharedRecordingsAndArchives) {
    const fs::path media = TESSARLINE_SHARED_MEDIA;
    // The shared recordings are optional; without them the test is skipped and does not fail.
    if (!fs::exists(media / "dotnet-runtime-assets"))
        GTEST_SKIP() << "no shared media at " << media;
    ProbeVideoEdit probe;
    set_.SetVideoEdit(&probe);

    const std::string normal = (media / "dotnet-runtime-assets" / "normal.zip").string();
    ASSERT_EQ(set_.Load(normal), LoadResult::LoadOk);
    ASSERT_EQ(ChannelFiles(), std::vector<std::string>{InTemp("binary.wmv")});
    EXPECT_EQ(set_.Channels[0].Width, 320);
    EXPECT_EQ(set_.Channels[0].Height, 240);
    // The file is fixed and its length known, so the tolerance only covers floating point error.
    EXPECT_NEAR(set_.Channels[0].Duration, 72.921, 1e-6);
    set_.Clear();

    const std::string deflate64 = (media / "dotnet-runtime-assets" / "deflate64.zip").string();
    EXPECT_EQ(set_.Load(deflate64), LoadResult::LoadOpenFailed);
    EXPECT_TRUE(Logged("Skipping binary.wmv (unsupported compression method 9)"));
    EXPECT_EQ(Log().back(), "No readable video in " + deflate64);
    set_.Clear();

    const std::string audio_only =
        (media / "ms-windows-classic-samples" / "rendering.asf").string();
    // An audio file under a recording's name passes the check by extension, so the missing video
    // stream is found only by the probe.
    const std::string renamed = Input("rendering.wmv", ReadAll(audio_only));
    EXPECT_EQ(set_.Load(renamed), LoadResult::LoadOpenFailed);
    EXPECT_TRUE(Logged("Could not read video " + renamed + ": no video stream"));

    EXPECT_EQ(Tree(), kCleared);
}

// A stand-in viewer in its own process, loading one set into the shared data folder.
class ViewerProcess {
public:
    ViewerProcess(const fs::path& data_folder, const std::string& archive,
                  std::uint64_t stop_after_bytes = 0) {
        QStringList arguments = {QString::fromStdString(data_folder.string()),
                                 QString::fromStdString(archive)};
        // The loader takes a missing third argument as zero, which means that it loads to the end.
        if (stop_after_bytes)
            arguments << QString::number(stop_after_bytes);
        // Returns without waiting for the process. A failed start shows up later as an empty
        // result of ReadUntil.
        process_.start(VIDEOSET_LOADER, arguments);
    }
    // A test that stops at a failed ASSERT must not leave a process behind that waits on its input
    // for ever.
    ~ViewerProcess() {
        if (process_.state() != QProcess::NotRunning)
            Kill();
    }
    // Lines printed until one equals last (included); empty when the process ends first.
    std::vector<std::string> ReadUntil(const std::string& last) {
        std::vector<std::string> lines;
        for (;;) {
            // Several lines can arrive at once, so all complete ones are taken before waiting
            // again. Lines after the wanted one stay buffered for a later call.
            while (process_.canReadLine()) {
                lines.push_back(process_.readLine().trimmed().toStdString());
                if (lines.back() == last)
                    return lines;
            }
            // False when the process has ended or has been silent for 30 seconds. The lines
            // collected so far are dropped, so callers need only test for an empty or wrong-sized
            // result.
            if (!process_.waitForReadyRead(30000))
                return {};
        }
    }
    // Lets the set go, as a viewer does when it is closed.
    int Close() {
        // The loader reads its standard input until it closes, then returns from main, which
        // destroys its set and so removes the set's folder.
        process_.closeWriteChannel();
        process_.waitForFinished(30000);
        return process_.exitCode();
    }
    void Kill() {
        process_.kill(); // SIGKILL: no destructor runs
        process_.waitForFinished(30000);
    }

private:
    QProcess process_;
};

TEST_F(VideoSetTest, TwoViewersWithTheSameChannelNameKeepTheirOwnFiles) {
    const fs::path data = root_ / "data";
    const std::string set_a = Zip("a.zip", {{"clip.wmv", "recording A"}});
    const std::string set_b = Zip("b.zip", {{"clip.wmv", "recording B"}});
    log_file_ = data / "viewer.log"; // where the viewers write

    ViewerProcess a(data, set_a);
    const std::vector<std::string> a_lines = a.ReadUntil("loaded");
    // One line for the channel's path and one for "loaded".
    ASSERT_EQ(a_lines.size(), 2u);
    ViewerProcess b(data, set_b);
    const std::vector<std::string> b_lines = b.ReadUntil("loaded");
    ASSERT_EQ(b_lines.size(), 2u);

    const fs::path clip_a = a_lines[0];
    const fs::path clip_b = b_lines[0];
    // Both viewers extracted a clip.wmv into the same shared temp folder, so only separate folders
    // below it keep the recordings apart.
    EXPECT_NE(clip_a.parent_path(), clip_b.parent_path());
    EXPECT_EQ(clip_a.parent_path().parent_path(), SharedTemp());
    EXPECT_EQ(clip_a.filename(), "clip.wmv");
    EXPECT_EQ(ReadAll(clip_a), "recording A");
    EXPECT_EQ(ReadAll(clip_b), "recording B");

    // Closing B takes its folder and nothing of A's.
    EXPECT_EQ(b.Close(), 0);
    EXPECT_FALSE(fs::exists(clip_b.parent_path()));
    EXPECT_EQ(ReadAll(clip_a), "recording A");

    // A viewer started meanwhile sweeps nothing that A holds.
    ViewerProcess c(data, set_b);
    // The loader sweeps leftovers before it loads, so by the time it prints "loaded" the sweep has
    // happened while A was still running.
    ASSERT_EQ(c.ReadUntil("loaded").size(), 2u);
    EXPECT_EQ(ReadAll(clip_a), "recording A");
    // B removed its own folder on closing and A's is in use, so there was nothing to sweep.
    EXPECT_FALSE(Logged("Removed leftover"));

    EXPECT_EQ(a.Close(), 0);
    EXPECT_EQ(c.Close(), 0);
    // The viewers remove their own folders and leave the shared one in place, empty.
    EXPECT_TRUE(fs::is_empty(SharedTemp()));
}

TEST_F(VideoSetTest, ViewerKilledMidLoadIsSweptAtTheNextStart) {
    const fs::path data = root_ / "data";
    // The loader stops after 1000000 bytes. first.wmv accounts for only one of them, so it is
    // complete by then and big.wmv is about a third written.
    Entry big{"big.wmv", Noise(3'000'000, 9)};
    big.store = true;
    const std::string big_set = Zip("big.zip", {{"first.wmv", "1"}, big});
    const std::string small_set = Zip("small.zip", {{"clip.wmv", "c"}});
    log_file_ = data / "viewer.log"; // where the viewers write

    ViewerProcess running(data, small_set);
    const std::vector<std::string> running_lines = running.ReadUntil("loaded");
    ASSERT_EQ(running_lines.size(), 2u);
    // The folder of the viewer that stays alive, needed to tell the two folders apart below and to
    // check that it is not swept.
    const fs::path held = fs::path(running_lines[0]).parent_path();

    {
        ViewerProcess killed(data, big_set, 1'000'000);
        // The loader prints this from its progress callback and then pauses for good, so the kill
        // hits a known state in the middle of an entry.
        ASSERT_FALSE(killed.ReadUntil("extracting").empty());
        killed.Kill();
    }
    fs::path dead;
    // Two folders are left in the shared one; the one that the running viewer does not hold
    // belongs to the killed viewer.
    for (const auto& item : fs::directory_iterator(SharedTemp()))
        if (item.path() != held)
            dead = item.path();
    ASSERT_FALSE(dead.empty());
    std::vector<std::string> left;
    for (const auto& item : fs::directory_iterator(dead))
        left.push_back(item.path().filename().string());
    // A dot sorts before letters, so the partial file comes first and first.wmv second.
    std::sort(left.begin(), left.end());
    ASSERT_EQ(left.size(), 2u); // the finished channel and the partial file
    EXPECT_EQ(left[1], "first.wmv");
    EXPECT_TRUE(left[0].starts_with(".part-")) << left[0];

    // The start of another viewer is what triggers the sweep. It must take the dead folder and
    // spare the one still held.
    ViewerProcess next(data, small_set);
    ASSERT_EQ(next.ReadUntil("loaded").size(), 2u);
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_TRUE(LoggedLine("Removed leftover " + dead.string()));
    EXPECT_EQ(ReadAll(running_lines[0]), "c");
    EXPECT_FALSE(Logged("Removed leftover " + held.string()));

    EXPECT_EQ(next.Close(), 0);
    EXPECT_EQ(running.Close(), 0);
    EXPECT_TRUE(fs::is_empty(SharedTemp()));
}

TEST_F(VideoSetTest, NamesThatCouldForgeOrGarbleALogLineAreRefusedAndShownEscaped) {
    // Line and paragraph separators, terminal control codes and marks that change the reading
    // direction are treated as control characters, each given in UTF-8 beside its escaped form.
    // Some literals are split because a hex escape takes in all hex digits after it: 9B directly
    // followed by "2J" would be read as 9B2.
    const std::pair<std::string, std::string> cases[] = {
        {"next\xC2\x85line.wmv", "next\\u0085line.wmv"},
        {"csi\xC2\x9B"
         "2J.wmv",
         "csi\\u009b2J.wmv"},
        {"a\xE2\x80\xA8"
         "b.wmv",
         "a\\u2028b.wmv"},
        {"a\xE2\x80\xA9"
         "b.wmv",
         "a\\u2029b.wmv"},
        {"evil\xE2\x80\xAEvmw.wmv", "evil\\u202evmw.wmv"},
        {"iso\xE2\x81\xA6x.wmv", "iso\\u2066x.wmv"},
        {"tab\there.wmv", "tab\\x09here.wmv"}};
    std::vector<Entry> entries = {{"fine.wmv", "f"}};
    for (const auto& [name, shown] : cases)
        entries.push_back({name, "x"});
    // The archive's own path reaches the log too.
    const std::string path = Zip("forged\n2030-01-01 00:00:00.000 Deleted all.zip", entries);
    ASSERT_EQ(set_.Load(path), LoadResult::LoadOk);
    EXPECT_EQ(ChannelFiles(), std::vector<std::string>{InTemp("fine.wmv")});
    for (const auto& [name, shown] : cases)
        EXPECT_TRUE(LoggedLine("Skipping " + shown + " (control character in file name)")) << shown;
    // The line break in the archive's path must not produce a second line that looks like a real
    // log entry. It is escaped in the log, yet the archive is opened under its true name.
    EXPECT_EQ(Log().front(), "to load: " + (root_ / "in").string() +
                                 "/forged\\x0a2030-01-01 00:00:00.000 Deleted all.zip");
    EXPECT_EQ(Tree(), (std::vector<std::string>{"data", "data/temp", "data/temp/viewer",
                                                "data/temp/viewer/fine.wmv", "outside"}));
}

TEST_F(VideoSetTest, LongCollidingNamesKeepWholeCharactersAndRoundTrip) {
    // 255 bytes, so that the cut for " (2)" falls inside a three-byte character.
    std::string stem = "xx";
    // Starts at 2 bytes and adds 3 at a time up to 251, which with ".wmv" makes 255. Room for "
    // (2)" leaves 247 bytes for the stem, and that is 2 + 81 * 3 + 2, two bytes into a character.
    // The cut has to go back to 245.
    while (stem.size() + 3 + 4 <= 255)
        stem += "\xE2\x82\xAC";
    const std::string bare = stem + ".wmv";
    ASSERT_EQ(bare.size(), 255u);
    const std::string path =
        Zip("set.zip", {{"d1/" + bare, "1"}, {"d2/" + bare, "2"}, {"d3/" + bare, "3"}});
    ASSERT_EQ(set_.Load(path), LoadResult::LoadOk);
    ASSERT_EQ(set_.Channels.size(), 3u);
    for (const VideoChannel& channel : set_.Channels) {
        // An incomplete UTF-8 sequence would be replaced on the way into QString and would not
        // come back the same, so equality proves that no character was split.
        EXPECT_EQ(QString::fromStdString(channel.FileName).toStdString(), channel.FileName);
        EXPECT_LE(fs::path(channel.FileName).filename().string().size(), 255u);
        EXPECT_TRUE(fs::exists(channel.FileName));
    }
    // The third file's content shows that shortened names still get different numbers and do not
    // overwrite one another.
    EXPECT_EQ(ReadAll(set_.Channels[2].FileName), "3");
}

TEST_F(VideoSetTest, ClearDeletesThroughTheFolderHandleWhenAFolderIsSwappedForALink) {
    struct SwapCase {
        const char* what;
        bool swap_temp; // the shared temp folder rather than the viewer's own
    };
    // The first case replaces the viewer's own folder with a link, the second the shared folder
    // above it. In both, the path the set remembers for a.wmv leads to a file outside.
    for (const SwapCase& c : {SwapCase{"own folder", false}, SwapCase{"temp folder", true}}) {
        SCOPED_TRACE(c.what);
        VideoSet set;
        set.SetDataFolder((root_ / "data").string());
        set.SetVideoEdit(&fake_);
        ASSERT_EQ(set.Load(Zip("set.zip", {{"a.wmv", "a"}})), LoadResult::LoadOk);
        const fs::path own = set.GetTempFolder();
        const fs::path swapped = c.swap_temp ? fs::path(SharedTemp()) : own;
        const fs::path moved = swapped.string() + "-moved";
        // Placed where the old path will lead. If own is temp/v, swapping temp sends temp/v/a.wmv
        // to outside/v/a.wmv; swapping v itself sends it to outside/a.wmv.
        const fs::path victim =
            c.swap_temp ? root_ / "outside" / own.filename() : root_ / "outside";
        fs::create_directories(victim);
        WriteAll(victim / "a.wmv", "precious");
        fs::rename(swapped, moved);
        fs::create_directory_symlink(c.swap_temp ? root_ / "outside" : victim, swapped);

        set.Clear();
        EXPECT_EQ(ReadAll(victim / "a.wmv"), "precious");
        // The extracted file has moved along with its folder. Clear must delete it there, which it
        // could not do by following the stored path.
        const fs::path real = c.swap_temp ? moved / own.filename() : moved;
        EXPECT_FALSE(fs::exists(real / "a.wmv"));

        // Puts the real folder back before the set's destructor runs at the end of the loop body,
        // so that the destructor finds it under its usual path. Only the link is removed, and
        // "outside" is emptied for the next case.
        fs::remove(swapped);
        fs::rename(moved, swapped);
        fs::remove_all(root_ / "outside");
        fs::create_directories(root_ / "outside");
    }
}

// The same separation as between two viewers, but inside one process: a folder held by another set
// of this process must count as in use too.
TEST_F(VideoSetTest, TwoSetsInOneDataFolderNeverTouchEachOthersFiles) {
    VideoSet other;
    other.SetDataFolder((root_ / "data").string());
    other.SetVideoEdit(&fake_);
    ASSERT_EQ(set_.Load(Zip("a.zip", {{"clip.wmv", "A"}})), LoadResult::LoadOk);
    ASSERT_EQ(other.Load(Zip("b.zip", {{"clip.wmv", "B"}})), LoadResult::LoadOk);
    const std::string a = set_.Channels[0].FileName;
    const std::string b = other.Channels[0].FileName;
    EXPECT_NE(a, b);
    EXPECT_EQ(ReadAll(a), "A");
    EXPECT_EQ(ReadAll(b), "B");
    // A sweep while both are open finds nothing to remove.
    VideoSet::RemoveLeftovers((root_ / "data").string());
    // Clearing one set deletes its own clip.wmv and leaves the other's, although the names are
    // equal.
    other.Clear();
    EXPECT_EQ(ReadAll(a), "A");
    EXPECT_FALSE(fs::exists(b));
    EXPECT_FALSE(Logged("Removed leftover"));
}

TEST_F(VideoSetTest, SweepRemovesWhatNoViewerHoldsAndSaysWhyWhenItCannot) {
    ASSERT_EQ(set_.Load(Zip("held.zip", {{"held.wmv", "h"}})), LoadResult::LoadOk);
    const fs::path temp = SharedTemp();
    // Looks like the folder of a viewer that was killed: a finished channel, a partial file, and
    // no set that holds it.
    fs::create_directories(temp / "viewer-dead");
    WriteAll(temp / "viewer-dead" / "clip.wmv", "c");
    WriteAll(temp / "viewer-dead" / ".part-1-0", "p");
    fs::create_directories(temp / ".new-old");
    // Set back two hours so that the folder counts as abandoned. The one made next has the same
    // kind of name and a fresh time, and must be left alone.
    fs::last_write_time(temp / ".new-old",
                        fs::file_time_type::clock::now() - std::chrono::hours(2));
    fs::create_directories(temp / ".new-young"); // may be a viewer between making and locking it
    WriteAll(temp / "clip.wmv", "from a viewer that extracted straight into temp");
    WriteAll(root_ / "outside" / "precious.txt", "precious");
    fs::create_directory_symlink(root_ / "outside", temp / "link");
    // Twenty folders inside one another, more than the sweep is ready to descend. It must give up
    // on this one, log the reason and still remove the others.
    fs::path deep = temp / "viewer-deep";
    for (int i = 0; i < 20; ++i)
        deep /= "d";
    fs::create_directories(deep);

    VideoSet::RemoveLeftovers((root_ / "data").string());

    for (const char* name : {"viewer-dead", ".new-old", "clip.wmv", "link"}) {
        // symlink_status looks at the link itself. Following it would also report "not there" if
        // the link remained and its target had been deleted.
        EXPECT_FALSE(fs::exists(fs::symlink_status(temp / name))) << name;
        EXPECT_TRUE(LoggedLine("Removed leftover " + (temp / name).string())) << name;
    }
    EXPECT_TRUE(fs::exists(temp / ".new-young"));
    EXPECT_EQ(ReadAll(InTemp("held.wmv")), "h");
    // The link to "outside" was removed as a link, without emptying the folder behind it.
    EXPECT_EQ(ReadAll(root_ / "outside" / "precious.txt"), "precious");
    EXPECT_TRUE(LoggedLine("Could not remove leftover " + (temp / "viewer-deep").string() +
                           ": d: folders nested too deeply"));
    EXPECT_FALSE(Logged("leftover " + Temp()));
    fs::remove_all(temp / "viewer-deep");
}

// A recording whose header carries a content encryption object, as DRM-protected files do; the
// demuxer reads it as before.
std::string WithContentEncryption(const std::string& wmv) {
    // The explicit length is needed because a zero byte stands in the middle of the literal.
    const std::string guid("\xFB\xB3\x11\x22\x23\xBD\xD2\x11\xB4\xB7\x00\xA0\xC9\x55\xFC\x6E", 16);
    // Four fields, each a 32-bit length followed by that many bytes. Only the second has content,
    // "DRM" with its closing zero, which makes 20 bytes in all.
    const std::string payload = Le32(0) + Le32(4) + std::string("DRM\0", 4) + Le32(0) + Le32(0);
    // The size field counts the whole object: 16 bytes of identifier, 8 of the size itself and 20
    // of payload give 44.
    const std::string object = guid + Le64(24 + payload.size()) + payload;
    std::string protected_wmv = wmv;
    // The header's size is a 64-bit little-endian number at offset 16, read here from its highest
    // byte down.
    std::uint64_t header_size = 0;
    for (int i = 7; i >= 0; --i)
        header_size = header_size << 8 | static_cast<unsigned char>(wmv[16 + i]);
    const std::uint32_t objects =
        static_cast<unsigned char>(wmv[24]) | static_cast<unsigned char>(wmv[25]) << 8;
    // The size and the object count must both grow with the insertion, or a reader would stop
    // before the header's real end. They are replaced by fields of equal length, so offset 30, the
    // end of the header's fixed part, still holds for the insert.
    protected_wmv.replace(16, 8, Le64(header_size + object.size()));
    protected_wmv.replace(24, 4, Le32(objects + 1));
    protected_wmv.insert(30, object);
    return protected_wmv;
}

TEST_F(VideoSetTest, ProtectedRecordingsAreLeftOutWithTheirReason) {
    ProbeVideoEdit probe;
    set_.SetVideoEdit(&probe);
    const std::string drm = WithContentEncryption(WmvBytes());
    MediaProbe plain_probe; // the demuxer alone would take it for a channel
    // Shows that the altered recording is still well formed. A refusal below is then due to the
    // protection and not to a damaged header.
    ASSERT_TRUE(plain_probe.Probe(Input("plain-probe.wmv", drm)).ok);

    ASSERT_EQ(set_.Load(Zip("set.zip", {{"open.wmv", WmvBytes()}, {"locked.wmv", drm}})),
              LoadResult::LoadOk);
    EXPECT_EQ(ChannelFiles(), std::vector<std::string>{InTemp("open.wmv")});
    EXPECT_TRUE(
        LoggedLine("Could not read video " + InTemp("locked.wmv") + ": the file is DRM protected"));
    // A protected entry is deleted as soon as it is refused, like an unreadable one.
    EXPECT_FALSE(fs::exists(InTemp("locked.wmv")));
    set_.Clear();

    const std::string single = Input("locked.wmv", drm);
    // Without a second recording to fall back on, the protected file makes the load fail, with the
    // same reason in the log.
    EXPECT_EQ(set_.Load(single), LoadResult::LoadOpenFailed);
    EXPECT_TRUE(LoggedLine("Could not read video " + single + ": the file is DRM protected"));

    const fs::path shared = fs::path(TESSARLINE_SHARED_MEDIA) / "fate-suite" / "wmv_drm.wmv";
    // A real protected recording is tried as well where the shared media are present; without it
    // the built one above has already covered the rule.
    if (fs::exists(shared)) {
        EXPECT_EQ(set_.Load(Zip("real.zip",
                                {{"open.wmv", WmvBytes()}, {"wmv_drm.wmv", ReadAll(shared)}})),
                  LoadResult::LoadOk);
        EXPECT_EQ(ChannelFiles(), std::vector<std::string>{InTemp("open.wmv")});
        EXPECT_TRUE(LoggedLine("Could not read video " + InTemp("wmv_drm.wmv") +
                               ": the file is DRM protected"));
    }
}

} // namespace
