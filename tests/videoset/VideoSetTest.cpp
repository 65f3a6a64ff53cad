#include "VideoSet.h"

#include "Logger.h"
#include "ProbeVideoEdit.h"
#include "WmvFixture.h"
#include "ZipFixture.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

namespace fs = std::filesystem;
using zipfixture::Entry;
using zipfixture::Kind;

namespace {

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string Le16(unsigned v) {
    return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}
std::string Le32(std::uint32_t v) {
    return Le16(v & 0xFFFF) + Le16(v >> 16);
}
std::string Le64(std::uint64_t v) {
    return Le32(static_cast<std::uint32_t>(v)) + Le32(static_cast<std::uint32_t>(v >> 32));
}

// Offsets of the one entry's local header and central directory record.
struct Headers {
    std::size_t local = 0;
    std::size_t central = 0;
    std::size_t data = 0;
};
Headers FindHeaders(const std::string& zip) {
    Headers h;
    h.local = zip.find("PK\x03\x04");
    h.central = zip.find("PK\x01\x02");
    const auto u16 = [&](std::size_t at) {
        return static_cast<unsigned char>(zip[at]) | static_cast<unsigned char>(zip[at + 1]) << 8;
    };
    h.data = h.local + 30 + u16(h.local + 26) + u16(h.local + 28);
    return h;
}

// A random-looking payload that deflate cannot shrink.
std::string Noise(std::size_t size, unsigned seed) {
    std::string s(size, '\0');
    std::uint32_t x = seed * 2654435761u + 1;
    for (char& c : s) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x);
    }
    return s;
}

// Stands in for the measuring component where a real file is not the point.
class FakeEdit : public VideoEdit {
public:
    MediaProbe::Result MeasureFile(const std::string& path) override {
        asked.push_back(path);
        const auto found = by_name.find(fs::path(path).filename().string());
        return found != by_name.end() ? found->second : Measure(352, 288, 2.0);
    }
    static MediaProbe::Result Measure(int w, int h, double s) {
        MediaProbe::Result r;
        r.ok = true;
        r.width_px = w;
        r.height_px = h;
        r.duration_s = s;
        return r;
    }
    static MediaProbe::Result Unreadable() {
        MediaProbe::Result r;
        r.error = "no video stream";
        return r;
    }

    std::map<std::string, MediaProbe::Result> by_name; // by bare file name
    std::vector<std::string> asked;
};

// What Tree() shows when the set has left nothing behind.
const std::vector<std::string> kClean = {"data", "outside"};

class VideoSetTest : public testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() /
                ("videoset-" + std::to_string(::getpid()) + "-" +
                 testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "data");
        fs::create_directories(root_ / "in");
        fs::create_directories(root_ / "outside");
        AppLog.SetLogFile((root_ / "viewer.log").string(), 5);
        set_.SetDataFolder((root_ / "data").string());
        set_.SetVideoEdit(&fake_);
    }
    void TearDown() override {
        set_.Clear();
        AppLog.SetLogFile("", 0);
        fs::remove_all(root_);
    }

    std::string Zip(const std::string& name, const std::vector<Entry>& entries) {
        const fs::path path = root_ / "in" / name;
        const std::string error = zipfixture::writeZip(path.string(), entries);
        EXPECT_EQ(error, "");
        return path.string();
    }
    std::string Input(const std::string& name, const std::string& bytes) {
        WriteAll(root_ / "in" / name, bytes);
        return (root_ / "in" / name).string();
    }
    std::string Temp() const { return (root_ / "data" / "temp").string(); }
    std::string InTemp(const std::string& name) const { return Temp() + "/" + name; }

    // Log lines since the test began, without time stamps.
    std::vector<std::string> Log() const {
        std::vector<std::string> lines;
        const std::string text = ReadAll(root_ / "viewer.log");
        for (std::size_t at = 0; at < text.size();) {
            std::size_t end = text.find("\r\n", at);
            if (end == std::string::npos)
                end = text.size();
            lines.push_back(text.substr(at + 24, end - at - 24));
            at = end + 2;
        }
        return lines;
    }
    bool Logged(const std::string& part) const {
        const std::vector<std::string> lines = Log();
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }
    bool LoggedLine(const std::string& line) const {
        const std::vector<std::string> lines = Log();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // Every file and folder the test did not write itself, links not followed.
    std::vector<std::string> Tree() const {
        std::vector<std::string> found;
        for (const auto& item : fs::recursive_directory_iterator(root_)) {
            const std::string relative = fs::relative(item.path(), root_).string();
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
    FakeEdit fake_;
    VideoSet set_;
};

TEST(IsSupportedVideoName, ComparesTheLastExtensionWithoutCase) {
    const std::pair<const char*, bool> cases[] = {
        {"clip.wmv", true},    {"CLIP.WMV", true},   {"cam1/Clip.Wmv", true},
        {"a\\b\\c.wMv", true}, {".wmv", true},       {"clip.wmv.txt", false},
        {"clip.wmvx", false},  {"clip", false},      {"wmv", false},
        {"cam1/", false},      {"cam1.wmv/", false}, {"dir.wmv\\x", false},
        {"rec.zip", false},    {"", false},          {"clip.wm", false}};
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(IsSupportedVideoName(name), expected) << name;
}

TEST_F(VideoSetTest, ChoosesTheReaderByExtensionInAnyCase) {
    const std::string zip_bytes = ReadAll(Zip("probe.zip", {{"a.wmv", "x"}}));
    const std::pair<std::string, LoadResult> cases[] = {
        {"clip.wmv", LoadResult::LoadOk},
        {"clip.WMV", LoadResult::LoadOk},
        {"rec.zip", LoadResult::LoadOk},
        {"rec.ZIP", LoadResult::LoadOk},
        {"movie.avi", LoadResult::LoadUnsupported},
        {"noextension", LoadResult::LoadUnsupported},
        {"zip", LoadResult::LoadUnsupported}};
    for (const auto& [name, expected] : cases) {
        SCOPED_TRACE(name);
        const std::string path =
            Input(name, IsSupportedVideoName(name) ? std::string("wmv") : zip_bytes);
        EXPECT_EQ(set_.Load(path), expected);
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
    EXPECT_EQ(set_.Channels[0].Width, 640);
    EXPECT_EQ(set_.Channels[0].Height, 480);
    EXPECT_DOUBLE_EQ(set_.Channels[0].Duration, 12.345);
    EXPECT_TRUE(set_.GetExtractedFiles().empty());
    EXPECT_EQ(Log(), (std::vector<std::string>{"to load: " + path, "Reading WMV",
                                               "Video channel 640 x 480 duration: 12.35 s",
                                               "Max 640 x 480 duration: 12.35 s"}));
    set_.Clear();
    EXPECT_TRUE(fs::exists(path));
    EXPECT_TRUE(set_.Channels.empty());
    EXPECT_EQ(set_.GetTempFolder(), "");
    EXPECT_FALSE(fs::exists(Temp()));
}

TEST_F(VideoSetTest, ArchiveWithOneVideoAndOneOtherEntryLogsEveryStep) {
    const std::string path = Zip("set.zip", {{"cam.wmv", "v"}, {"notes.txt", "n"}});
    ASSERT_EQ(set_.Load(path), LoadResult::LoadOk);
    EXPECT_EQ(Log(), (std::vector<std::string>{
                         "to load: " + path, "Reading ZIP.", "Extracting cam.wmv",
                         "File is extracted, now determine properties",
                         "Video channel 352 x 288 duration: 2.00 s",
                         "Skipping notes.txt (not a supported video filename)",
                         "Reading ZIP completed", "Max 352 x 288 duration: 2.00 s"}));
    EXPECT_EQ(ChannelFiles(), std::vector<std::string>{InTemp("cam.wmv")});
    EXPECT_EQ(set_.GetExtractedFiles(), std::vector<std::string>{InTemp("cam.wmv")});
    EXPECT_EQ(ReadAll(InTemp("cam.wmv")), "v");
    EXPECT_EQ(set_.GetTempFolder(), Temp());

    set_.Clear();
    EXPECT_EQ(Tree(), kClean);
    const std::vector<std::string> log = Log();
    EXPECT_EQ(std::vector<std::string>(log.end() - 2, log.end()),
              (std::vector<std::string>{"Deleted " + InTemp("cam.wmv"), "Deleted " + Temp()}));
    EXPECT_TRUE(set_.Channels.empty());
    EXPECT_TRUE(set_.GetExtractedFiles().empty());
    EXPECT_EQ(set_.GetTempFolder(), Temp());
}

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

TEST_F(VideoSetTest, ArchiveWithoutVideoLoadsEmpty) {
    const std::string path =
        Zip("docs.zip", {{"readme.txt", "r"}, {"cam1/", "", Kind::Folder}, {"cam1/a.txt", "a"}});
    ASSERT_EQ(set_.Load(path), LoadResult::LoadOk);
    EXPECT_TRUE(set_.Channels.empty());
    const std::vector<std::string> log = Log();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], "Reading ZIP completed");
    EXPECT_EQ(log.back(), "Max 0 x 0 duration: 0.00 s");
    EXPECT_TRUE(Logged("Skipping cam1/ (not a supported video filename)"));
}

TEST_F(VideoSetTest, EntriesInFoldersAreFoundWhereTheyWereExtracted) {
    const std::string path = Zip("set.zip", {{"cam1/", "", Kind::Folder}, {"cam1/clip.wmv", "c1"}});
    ASSERT_EQ(set_.Load(path), LoadResult::LoadOk);
    EXPECT_EQ(ChannelFiles(), std::vector<std::string>{InTemp("clip.wmv")});
    EXPECT_EQ(fake_.asked, std::vector<std::string>{InTemp("clip.wmv")});
    EXPECT_FALSE(Logged("Extraction failed"));
    set_.Clear();
    EXPECT_EQ(Tree(), kClean);
}

TEST_F(VideoSetTest, CollidingBareNamesGetTheirOwnFiles) {
    const std::string path = Zip("set.zip", {{"cam1/clip.wmv", "one"},
                                             {"cam2/clip.wmv", "two"},
                                             {"clip (2).wmv", "three"},
                                             {"cam3\\clip.wmv", "four"}});
    ASSERT_EQ(set_.Load(path), LoadResult::LoadOk);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"clip.wmv", "one"},
        {"clip (2).wmv", "two"},
        {"clip (2) (2).wmv", "three"},
        {"clip (3).wmv", "four"}};
    ASSERT_EQ(set_.Channels.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(set_.Channels[i].FileName, InTemp(expected[i].first));
        EXPECT_EQ(ReadAll(InTemp(expected[i].first)), expected[i].second);
    }
    // A second read without clearing keeps every earlier file too.
    ASSERT_EQ(set_.Load(Zip("more.zip", {{"clip.wmv", "five"}})), LoadResult::LoadOk);
    EXPECT_EQ(set_.Channels.back().FileName, InTemp("clip (4).wmv"));
    EXPECT_EQ(ReadAll(InTemp("clip.wmv")), "one");
    set_.Clear();
    EXPECT_EQ(Tree(), kClean);
}

TEST_F(VideoSetTest, UnopenableFilesFailWithTheReasonLogged) {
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
        EXPECT_TRUE(Logged(name.ends_with(".zip")
                               ? "Could not open archive " + path + ": "
                               : "Could not read video " + path + ": no video stream"));
        set_.Clear();
    }
    EXPECT_EQ(set_.Load((root_ / "in" / "missing.zip").string()), LoadResult::LoadOpenFailed);
    set_.Clear();
    EXPECT_EQ(Tree(), kClean);
}

TEST_F(VideoSetTest, UnreadableChannelsAreLeftOutButStillDeleted) {
    fake_.by_name["bad.wmv"] = FakeEdit::Unreadable();
    const std::string path =
        Zip("set.zip", {{"good.wmv", "g"}, {"bad.wmv", "b"}, {"other.wmv", "o"}});
    ASSERT_EQ(set_.Load(path), LoadResult::LoadOk);
    EXPECT_EQ(ChannelFiles(), (std::vector<std::string>{InTemp("good.wmv"), InTemp("other.wmv")}));
    EXPECT_EQ(set_.GetExtractedFiles().size(), 3u);
    EXPECT_TRUE(Logged("Could not read video " + InTemp("bad.wmv") + ": no video stream"));
    set_.Clear();
    EXPECT_EQ(Tree(), kClean);
}

TEST_F(VideoSetTest, ArchiveWhoseVideosAreAllUnreadableFails) {
    fake_.by_name["bad.wmv"] = FakeEdit::Unreadable();
    const std::string path = Zip("set.zip", {{"bad.wmv", "b"}, {"readme.txt", "r"}});
    EXPECT_EQ(set_.Load(path), LoadResult::LoadOpenFailed);
    EXPECT_TRUE(set_.Channels.empty());
    EXPECT_EQ(Log().back(), "No readable video in " + path);
    EXPECT_EQ(set_.GetExtractedFiles(), std::vector<std::string>{InTemp("bad.wmv")});
    set_.Clear();
    EXPECT_EQ(Tree(), kClean);
}

TEST_F(VideoSetTest, HostileNamesNeverLeaveTheTempFolder) {
    const std::string long_name = std::string(300, 'x') + ".wmv";
    const std::string path = Zip("evil.zip", {{"../../outside/up.wmv", "1"},
                                              {"/tmp/absolute.wmv", "2"},
                                              {"C:\\Windows\\drive.wmv", "3"},
                                              {"..\\..\\back.wmv", "4"},
                                              {"line\nbreak.wmv", "6"},
                                              {long_name, "7"},
                                              {"cam/../..", "8"}});
    ASSERT_EQ(set_.Load(path), LoadResult::LoadOk);
    EXPECT_EQ(ChannelFiles(), (std::vector<std::string>{InTemp("up.wmv"), InTemp("absolute.wmv"),
                                                        InTemp("drive.wmv"), InTemp("back.wmv")}));
    EXPECT_EQ(Tree(), (std::vector<std::string>{"data", "data/temp", "data/temp/absolute.wmv",
                                                "data/temp/back.wmv", "data/temp/drive.wmv",
                                                "data/temp/up.wmv", "outside"}));
    EXPECT_TRUE(LoggedLine("Skipping line\\x0abreak.wmv (control character in file name)"));
    EXPECT_TRUE(Logged("Skipping " + long_name + " (file name too long)"));
    EXPECT_TRUE(Logged("Skipping cam/../.. (not a supported video filename)"));
}

TEST_F(VideoSetTest, LinksEncryptionAndUnknownMethodsAreSkippedBeforeExtracting) {
    Entry link{"link.wmv", "/etc/passwd", Kind::Symlink};
    Entry secret{"secret.wmv", "s"};
    secret.encrypt = true;
    const std::string plain = Zip("plain.zip", {{"odd.wmv", Noise(5000, 2)}});
    std::string odd = ReadAll(plain);
    const Headers h = FindHeaders(odd);
    odd.replace(h.local + 8, 2, Le16(9)); // Deflate64, as some Windows tools write
    odd.replace(h.central + 10, 2, Le16(9));

    const std::string mixed = Zip("mixed.zip", {link, secret, {"fine.wmv", "f"}});
    ASSERT_EQ(set_.Load(mixed), LoadResult::LoadOk);
    EXPECT_EQ(ChannelFiles(), std::vector<std::string>{InTemp("fine.wmv")});
    EXPECT_TRUE(Logged("Skipping link.wmv (symbolic link)"));
    EXPECT_TRUE(Logged("Skipping secret.wmv (encrypted)"));
    EXPECT_FALSE(Logged("Extracting link.wmv"));
    EXPECT_FALSE(Logged("Extracting secret.wmv"));

    const std::string odd_path = Input("odd.zip", odd);
    EXPECT_EQ(set_.Load(odd_path), LoadResult::LoadOpenFailed);
    EXPECT_TRUE(Logged("Skipping odd.wmv (unsupported compression method 9)"));
    EXPECT_EQ(Log().back(), "No readable video in " + odd_path);
    set_.Clear();
    EXPECT_EQ(Tree(), kClean);
}

TEST_F(VideoSetTest, ExtractionReplacesLinksInsteadOfWritingThroughThem) {
    WriteAll(root_ / "outside" / "precious.txt", "precious");
    fs::create_directories(Temp());
    fs::create_symlink(root_ / "outside" / "precious.txt", InTemp("clip.wmv"));
    ASSERT_EQ(set_.Load(Zip("set.zip", {{"clip.wmv", "new"}})), LoadResult::LoadOk);
    EXPECT_EQ(ReadAll(root_ / "outside" / "precious.txt"), "precious");
    EXPECT_FALSE(fs::is_symlink(InTemp("clip.wmv")));
    EXPECT_EQ(ReadAll(InTemp("clip.wmv")), "new");
}

TEST_F(VideoSetTest, TempFolderThatIsALinkIsRefused) {
    fs::create_directory_symlink(root_ / "outside", Temp());
    EXPECT_EQ(set_.Load(Zip("set.zip", {{"clip.wmv", "new"}})), LoadResult::LoadOpenFailed);
    EXPECT_TRUE(Logged("Temp folder " + Temp() + " is not usable: "));
    EXPECT_TRUE(fs::is_empty(root_ / "outside"));
}

TEST_F(VideoSetTest, DamagedEntriesLeaveNoPartialFile) {
    const std::string stored = [&] {
        Entry e{"clip.wmv", Noise(300000, 3)};
        e.store = true;
        return ReadAll(Zip("stored.zip", {e}));
    }();
    std::string crc = stored;
    const Headers sh = FindHeaders(crc);
    crc[sh.data + 1000] = static_cast<char>(crc[sh.data + 1000] ^ 0x55);

    // Declares far less than its deflated data holds, the way a zip bomb does.
    std::string bomb = ReadAll(Zip("zeros.zip", {{"clip.wmv", std::string(2'000'000, '\0')}}));
    const Headers bh = FindHeaders(bomb);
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
        EXPECT_EQ(Tree(), (std::vector<std::string>{"data", "data/temp", "outside"}));
        set_.Clear();
    }
}

// One deflated entry declaring a petabyte, in zip64 form.
std::string PetabyteArchive() {
    const std::string name = "huge.wmv";
    const std::string data("\x03\x00", 2); // an empty final deflate block
    const std::uint64_t declared = 1ull << 50;
    const std::string zip64 = Le16(1) + Le16(16) + Le64(declared) + Le64(data.size());
    const std::string common = Le16(0) + Le16(8) + Le16(0) + Le16(0x21) + Le32(0) +
                               Le32(0xFFFFFFFF) + Le32(0xFFFFFFFF) + Le16(name.size()) +
                               Le16(zip64.size());
    const std::string local = Le32(0x04034b50) + Le16(45) + common + name + zip64 + data;
    const std::string central = Le32(0x02014b50) + Le16(45) + Le16(45) + common + Le16(0) +
                                Le16(0) + Le16(0) + Le32(0) + Le32(0) + name + zip64;
    const std::string end = Le32(0x06054b50) + Le16(0) + Le16(0) + Le16(1) + Le16(1) +
                            Le32(central.size()) + Le32(local.size()) + Le16(0);
    return local + central + end;
}

TEST_F(VideoSetTest, ArchiveLargerThanTheFreeSpaceIsRefusedBeforeExtracting) {
    const std::string path = Input("huge.zip", PetabyteArchive());
    EXPECT_EQ(set_.Load(path), LoadResult::LoadOpenFailed);
    EXPECT_TRUE(Logged("Not enough space in " + Temp() + " for " + path + ": " +
                       std::to_string(1ull << 50) + " bytes needed"));
    for (const std::string& line : Log())
        EXPECT_FALSE(line.starts_with("Extracting ")) << line;
    EXPECT_EQ(Tree(), (std::vector<std::string>{"data", "data/temp", "outside"}));
}

TEST_F(VideoSetTest, WriteFailureMidEntryRemovesThePartialFile) {
    const std::string path = [&] {
        Entry e{"big.wmv", Noise(1'000'000, 4)};
        e.store = true;
        return Zip("big.zip", {e, {"small.wmv", "s"}});
    }();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The file-size limit fails the write just as a full disk does, without filling one.
    const auto load_with_small_limit = [&] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{200'000, 200'000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const bool ok = set_.Load(path) == LoadResult::LoadOk &&
                        ChannelFiles() == std::vector<std::string>{InTemp("small.wmv")} &&
                        Logged("Could not extract big.wmv: File too large") &&
                        Tree() == std::vector<std::string>{"data", "data/temp",
                                                           "data/temp/small.wmv", "outside"};
        fs::remove_all(root_); // no TearDown runs in this process
        std::_Exit(ok ? 0 : 1);
    };
    EXPECT_EXIT(load_with_small_limit(), testing::ExitedWithCode(0), "");
}

TEST_F(VideoSetTest, ProgressCoversTheDeclaredBytes) {
    Entry a{"a.wmv", Noise(600'000, 5)};
    Entry b{"b.wmv", Noise(700'000, 6)};
    b.store = true;
    const std::string path = Zip("set.zip", {a, {"skip.txt", "t"}, b});
    std::vector<std::pair<std::uint64_t, std::uint64_t>> calls;
    ASSERT_EQ(set_.Load(path, [&](std::uint64_t done,
                                  std::uint64_t total) { calls.emplace_back(done, total); }),
              LoadResult::LoadOk);
    ASSERT_GT(calls.size(), 2u);
    EXPECT_EQ(calls.front(), std::make_pair(std::uint64_t{0}, std::uint64_t{1'300'000}));
    EXPECT_EQ(calls.back(), std::make_pair(std::uint64_t{1'300'000}, std::uint64_t{1'300'000}));
    for (std::size_t i = 1; i < calls.size(); ++i) {
        EXPECT_GE(calls[i].first, calls[i - 1].first);
        EXPECT_EQ(calls[i].second, 1'300'000u);
    }
}

TEST_F(VideoSetTest, CancelledLoadLeavesNothingOfItBehind) {
    ASSERT_EQ(set_.Load(Zip("first.zip", {{"first.wmv", "1"}})), LoadResult::LoadOk);
    const std::string path =
        Zip("set.zip", {{"a.wmv", Noise(600'000, 7)}, {"b.wmv", Noise(900'000, 8)}});

    struct CancelCase {
        const char* what;
        std::uint64_t cancel_after_bytes; // 0: cancelled before the load starts
    };
    for (const CancelCase& c : {CancelCase{"before", 0}, CancelCase{"mid-entry", 700'000}}) {
        SCOPED_TRACE(c.what);
        std::atomic<bool> cancel{c.cancel_after_bytes == 0};
        const LoadResult result = set_.Load(
            path,
            [&](std::uint64_t done, std::uint64_t) {
                if (c.cancel_after_bytes && done >= c.cancel_after_bytes)
                    cancel = true;
            },
            &cancel);
        EXPECT_EQ(result, LoadResult::LoadCancelled);
        EXPECT_EQ(ChannelFiles(), std::vector<std::string>{InTemp("first.wmv")});
        EXPECT_EQ(set_.GetExtractedFiles(), std::vector<std::string>{InTemp("first.wmv")});
        EXPECT_EQ(Tree(), (std::vector<std::string>{"data", "data/temp", "data/temp/first.wmv",
                                                    "outside"}));
        EXPECT_EQ(Log().back(), "Loading cancelled: " + path);
    }
}

TEST_F(VideoSetTest, Cp437NamesArriveAsUtf8) {
    Entry e{"caf\x82.wmv", "c"};
    e.cp437 = true;
    ASSERT_EQ(set_.Load(Zip("set.zip", {e})), LoadResult::LoadOk);
    EXPECT_EQ(ChannelFiles(), std::vector<std::string>{InTemp("caf\xC3\xA9.wmv")});
    EXPECT_TRUE(Logged("Extracting caf\xC3\xA9.wmv"));
}

TEST_F(VideoSetTest, ClearForgetsFilesItCannotDelete) {
    ASSERT_EQ(set_.Load(Zip("set.zip", {{"a.wmv", "a"}, {"b.wmv", "b"}})), LoadResult::LoadOk);
    fs::remove(InTemp("a.wmv"));
    WriteAll(InTemp("stray.txt"), "not ours");
    set_.Clear();
    EXPECT_TRUE(set_.GetExtractedFiles().empty());
    EXPECT_TRUE(Logged("Deleted " + InTemp("b.wmv")));
    EXPECT_FALSE(Logged("Deleted " + InTemp("a.wmv")));
    EXPECT_FALSE(LoggedLine("Deleted " + Temp()));
    EXPECT_TRUE(fs::exists(InTemp("stray.txt")));
    fs::remove(InTemp("stray.txt"));
    set_.Clear(); // tries the folder again
    EXPECT_TRUE(LoggedLine("Deleted " + Temp()));
}

TEST_F(VideoSetTest, WithoutDataFolderNoArchiveIsExtracted) {
    VideoSet bare;
    bare.SetVideoEdit(&fake_);
    EXPECT_EQ(bare.Load(Zip("set.zip", {{"a.wmv", "a"}})), LoadResult::LoadOpenFailed);
    EXPECT_TRUE(Logged("No data folder to extract into"));
    EXPECT_EQ(bare.GetTempFolder(), "");
}

TEST_F(VideoSetTest, MeasuresWrittenRecordingsWithTheProbe) {
    ProbeVideoEdit probe;
    set_.SetVideoEdit(&probe);
    const std::string path = Zip("set.zip", {{"cam1/clip.wmv", WmvBytes()},
                                             {"cam2/clip.wmv", WmvBytes()},
                                             {"broken.wmv", WmvBytes().substr(0, 300)}});
    ASSERT_EQ(set_.Load(path), LoadResult::LoadOk);
    ASSERT_EQ(ChannelFiles(),
              (std::vector<std::string>{InTemp("clip.wmv"), InTemp("clip (2).wmv")}));
    for (const VideoChannel& c : set_.Channels) {
        EXPECT_EQ(c.Width, 352);
        EXPECT_EQ(c.Height, 288);
        EXPECT_NEAR(c.Duration, 1.0, 0.1);
    }
    EXPECT_TRUE(Logged("Could not read video " + InTemp("broken.wmv")));
}

TEST_F(VideoSetTest, SharedRecordingsAndArchives) {
    const fs::path media = TESSARLINE_SHARED_MEDIA;
    if (!fs::exists(media / "dotnet-runtime-assets"))
        GTEST_SKIP() << "no shared media at " << media;
    ProbeVideoEdit probe;
    set_.SetVideoEdit(&probe);

    const std::string normal = (media / "dotnet-runtime-assets" / "normal.zip").string();
    ASSERT_EQ(set_.Load(normal), LoadResult::LoadOk);
    ASSERT_EQ(ChannelFiles(), std::vector<std::string>{InTemp("binary.wmv")});
    EXPECT_EQ(set_.Channels[0].Width, 320);
    EXPECT_EQ(set_.Channels[0].Height, 240);
    EXPECT_NEAR(set_.Channels[0].Duration, 72.921, 1e-6);
    set_.Clear();

    const std::string deflate64 = (media / "dotnet-runtime-assets" / "deflate64.zip").string();
    EXPECT_EQ(set_.Load(deflate64), LoadResult::LoadOpenFailed);
    EXPECT_TRUE(Logged("Skipping binary.wmv (unsupported compression method 9)"));
    EXPECT_EQ(Log().back(), "No readable video in " + deflate64);
    set_.Clear();

    const std::string audio_only =
        (media / "ms-windows-classic-samples" / "rendering.asf").string();
    const std::string renamed = Input("rendering.wmv", ReadAll(audio_only));
    EXPECT_EQ(set_.Load(renamed), LoadResult::LoadOpenFailed);
    EXPECT_TRUE(Logged("Could not read video " + renamed + ": no video stream"));

    EXPECT_EQ(Tree(), kClean);
}

} // namespace
