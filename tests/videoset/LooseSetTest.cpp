/*
 * Loads folders, file lists and single files through VideoSet::LoadFiles and checks the channels,
 * their order, their names and the log. The fixture writes inputs with Card into a "card" folder,
 * loads them with a fake measuring object in place of a real demuxer, and reads the outcome back
 * through ChannelFiles, Log and CardTree. The application log is global state, so SetUp points it
 * into the test's own folder before anything is loaded and TearDown detaches it again. Comparing
 * CardTree after a load shows that the inputs were used in place. One test swaps the fake for the
 * probe and measures written WMV files.
 */
#include "FakeEdit.h"
#include "LogLines.h"
#include "Logger.h"
#include "ProbeVideoEdit.h"
#include "TestRoot.h"
#include "VideoSet.h"
#include "WmvFixture.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Recordings opened as they lie in a folder or as a list: one set, each file used where it is.
class LooseSetTest : public testing::Test {
protected:
    void SetUp() override {
        root_ = FreshTestRoot("looseset");
        fs::create_directories(root_ / "card");
        set_.SetDataFolder((root_ / "data").string());
        // The set is given the address of fake_, so the fake has to outlive it; declaring fake_
        // before set_ below ensures that, as members are destroyed in reverse order.
        set_.SetVideoEdit(&fake_);
    }
    void TearDown() override {
        // Clearing comes first, while the folders still exist, and the log is turned away from
        // viewer.log before the folder holding that file is removed.
        set_.Clear();
        AppLog.SetLogFile("", 0);
        fs::remove_all(root_);
    }

    // Writes one input and returns its full path. The temporary stream is closed at the end of its
    // statement, so the bytes are on disk before a load sees them. Missing parent folders are not
    // created: a name such as "front/cam.mp4" needs its folder made first.
    std::string Card(const std::string& name, const std::string& bytes = "video") {
        std::ofstream(root_ / "card" / name, std::ios::binary) << bytes;
        return (root_ / "card" / name).string();
    }
    std::string CardFolder() const { return (root_ / "card").string(); }
    std::vector<std::string> Log() const { return LogLines((root_ / "viewer.log").string()); }
    std::vector<std::string> ChannelFiles() const {
        std::vector<std::string> names;
        for (const VideoChannel& c : set_.Channels)
            names.push_back(c.FileName);
        return names;
    }
    // The recordings as they were written, and nothing else: no file copied, moved or removed.
    std::vector<std::string> CardTree() const {
        std::vector<std::string> found;
        for (const auto& item : fs::recursive_directory_iterator(root_ / "card"))
            found.push_back(fs::relative(item.path(), root_ / "card").string());
        // Directory iteration has no defined order, so the names are sorted bytewise to compare
        // with a fixed list. Folders appear as well as files.
        std::sort(found.begin(), found.end());
        return found;
    }

    fs::path root_;
    FakeEdit fake_;
    VideoSet set_;
};

// Numbers in names count as numbers: cam1, cam2, cam10, where a plain string sort would put cam10
// before cam2. cam1.mkv has no entry in by_name and so gets the fake's usual 352 x 288 and 2
// seconds.
TEST_F(LooseSetTest, AFolderOpensItsRecordingsInNameOrderWhereTheyLie) {
    fake_.by_name["cam10.mp4"] = FakeEdit::Measure(1920, 1080, 10.0);
    fake_.by_name["cam2.MOV"] = FakeEdit::Measure(1280, 720, 12.5);
    const std::string cam10 = Card("cam10.mp4");
    const std::string cam2 = Card("cam2.MOV");
    const std::string cam1 = Card("cam1.mkv");
    Card("notes.txt");
    fs::create_directories(root_ / "card" / "thumbs");
    const std::string folder = CardFolder();

    ASSERT_EQ(set_.LoadFiles({folder}), LoadResult::LoadOk);
    EXPECT_EQ(ChannelFiles(), (std::vector<std::string>{cam1, cam2, cam10}));
    for (const VideoChannel& c : set_.Channels)
        EXPECT_EQ(c.Source, c.FileName);
    // The whole log is compared, so one line more or less fails. Skipped items follow the measured
    // ones, and the maxima combine channels: 1920 x 1080 comes from cam10, 12.50 s from cam2.
    EXPECT_EQ(Log(), (std::vector<std::string>{
                         "to load: " + folder, "Reading folder", "Measuring cam1.mkv",
                         "Video channel 352 x 288 duration: 2.00 s", "Measuring cam2.MOV",
                         "Video channel 1280 x 720 duration: 12.50 s", "Measuring cam10.mp4",
                         "Video channel 1920 x 1080 duration: 10.00 s",
                         "Skipping notes.txt (not a supported video "
                         "filename)",
                         "Skipping thumbs (folder)", "Reading folder completed",
                         "Max 1920 x 1080 duration: 12.50 s"}));
    // Nothing is extracted when files are used in place, so no temp folder is named here, and none
    // has been created on disk by the end of the test.
    EXPECT_TRUE(set_.GetExtractedFiles().empty());
    EXPECT_EQ(set_.GetTempFolder(), "");

    set_.Clear();
    EXPECT_TRUE(set_.Channels.empty());
    EXPECT_EQ(CardTree(), (std::vector<std::string>{"cam1.mkv", "cam10.mp4", "cam2.MOV",
                                                    "notes.txt", "thumbs"}));
    EXPECT_FALSE(fs::exists(root_ / "data" / "temp"));
}

// A list keeps the caller's order, b before a, and is not sorted as a folder is. An archive within
// a list is skipped like a text file, and the second mention of b is dropped, so five names give
// two channels.
TEST_F(LooseSetTest, SeveralFilesAreOneSetInTheOrderGiven) {
    const std::string b = Card("b.ts");
    const std::string a = Card("a.avi");
    const std::string zip = Card("other.zip");
    const std::string text = Card("t.txt");
    ASSERT_EQ(set_.LoadFiles({b, a, zip, b, text}), LoadResult::LoadOk);
    EXPECT_EQ(ChannelFiles(), (std::vector<std::string>{b, a}));
    // Lines for a list carry full paths, where those for a folder carry bare names, and skips are
    // logged at the place in the list where they occur.
    EXPECT_EQ(Log(), (std::vector<std::string>{
                         "to load: 5 files", "Reading files", "Measuring " + b,
                         "Video channel 352 x 288 duration: 2.00 s", "Measuring " + a,
                         "Video channel 352 x 288 duration: 2.00 s",
                         "Skipping " + zip + " (not a supported video filename)",
                         "Skipping " + b + " (named twice)",
                         "Skipping " + text + " (not a supported video filename)",
                         "Reading files completed", "Max 352 x 288 duration: 2.00 s"}));
    set_.Clear();
    EXPECT_EQ(CardTree(), (std::vector<std::string>{"a.avi", "b.ts", "other.zip", "t.txt"}));
}

// A list of one is what Load reads: a recording, an archive, or a name it refuses.
TEST_F(LooseSetTest, OneFileIsReadAsLoadReadsIt) {
    const std::string wmv = Card("clip.wmv");
    const std::string flv = Card("clip.flv");
    ASSERT_EQ(set_.LoadFiles({wmv}), LoadResult::LoadOk);
    EXPECT_EQ(Log(), (std::vector<std::string>{"to load: " + wmv, "Reading WMV",
                                               "Video channel 352 x 288 duration: 2.00 s",
                                               "Max 352 x 288 duration: 2.00 s"}));
    set_.Clear();
    EXPECT_EQ(set_.LoadFiles({flv}), LoadResult::LoadUnsupported);
    // The opening line is also the last one: a refused name is not followed by any reading,
    // measuring or maximum line.
    EXPECT_EQ(Log().back(), "to load: " + flv);
    const std::string mp4 = Card("phone.MP4");
    ASSERT_EQ(set_.LoadFiles({mp4}), LoadResult::LoadOk);
    // A single recording logs three lines after "to load": the reader, the channel and the maxima.
    // The reader's line is therefore third from the end.
    EXPECT_EQ(Log()[Log().size() - 3], "Reading MP4");
    EXPECT_EQ(ChannelFiles(), std::vector<std::string>{mp4});
}

TEST_F(LooseSetTest, WhatHoldsNoReadableRecordingSaysSo) {
    struct EmptyCase {
        const char* what;
        std::vector<std::string> files;
        LoadResult expected;
        std::string last_line; // the folder's path is appended where it ends in " in "
    };
    // A folder without a supported name is an empty set and loads; a folder that has such names,
    // none of them readable, fails. The archive in the second row is not opened, since only
    // recordings are taken from a folder.
    const EmptyCase cases[] = {
        {"nothing at all", {}, LoadResult::LoadOk, "Max 0 x 0 duration: 0.00 s"},
        {"no video", {"notes.txt", "set.zip"}, LoadResult::LoadOk, "Max 0 x 0 duration: 0.00 s"},
        {"only unreadable video",
         {"bad.mp4", "worse.mkv", "x.txt"},
         LoadResult::LoadOpenFailed,
         "No readable video in "}};
    fake_.by_name["bad.mp4"] = FakeEdit::Unreadable();
    fake_.by_name["worse.mkv"] = FakeEdit::Unreadable();
    for (const EmptyCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The card folder is rebuilt for each row, or the files of the row before would be loaded
        // too.
        fs::remove_all(root_ / "card");
        fs::create_directories(root_ / "card");
        for (const std::string& name : c.files)
            Card(name);
        EXPECT_EQ(set_.LoadFiles({CardFolder()}), c.expected);
        EXPECT_TRUE(set_.Channels.empty());
        const std::string last =
            c.last_line.ends_with(" in ") ? c.last_line + CardFolder() : c.last_line;
        EXPECT_EQ(Log().back(), last);
        set_.Clear();
    }
}

TEST_F(LooseSetTest, NamesAreKeptAsTheBytesTheFileSystemHolds) {
    // The byte E9 followed by a dot is not valid UTF-8, so a conversion on the way through the set
    // would change or lose it. The same bytes must come back in the path and in the channel name.
    const std::string latin1 = Card("caf\xE9.mp4");
    ASSERT_EQ(set_.LoadFiles({CardFolder()}), LoadResult::LoadOk);
    EXPECT_EQ(ChannelFiles(), std::vector<std::string>{latin1});
    EXPECT_EQ(ChannelName(set_.Channels[0].FileName), "caf\xE9");
}

TEST_F(LooseSetTest, ProgressCountsTheBytesMeasuredAndCancelStopsBetweenFiles) {
    const std::string a = Card("a.mp4", std::string(1000, 'a'));
    const std::string b = Card("b.mp4", std::string(3000, 'b'));
    Card("c.mp4", std::string(6000, 'c'));
    // An earlier load gives the set a channel, so that the cancelled load below has something it
    // must leave alone.
    ASSERT_EQ(set_.LoadFiles({a}), LoadResult::LoadOk);

    std::vector<std::pair<std::uint64_t, std::uint64_t>> calls;
    std::atomic<bool> cancel{false};
    const LoadResult result = set_.LoadFiles(
        {CardFolder()},
        [&](std::uint64_t done, std::uint64_t total) {
            calls.emplace_back(done, total);
            // The sizes are 1000, 3000 and 6000 bytes. The count reaches 4000 once b.mp4 is
            // measured, the flag is raised there, and c.mp4 is not measured: no call with 10000
            // follows.
            if (done >= 4000)
                cancel = true;
        },
        &cancel);
    EXPECT_EQ(result, LoadResult::LoadCancelled);
    using Call = std::pair<std::uint64_t, std::uint64_t>;
    EXPECT_EQ(calls, (std::vector<Call>{{0, 10000}, {1000, 10000}, {4000, 10000}}));
    EXPECT_EQ(ChannelFiles(), std::vector<std::string>{a}); // what was open before stays
    EXPECT_EQ(Log().back(), "Loading cancelled: " + CardFolder());
    EXPECT_EQ(CardTree(), (std::vector<std::string>{"a.mp4", "b.mp4", "c.mp4"}));
}

// Through the probe: written recordings of different lengths, one of them broken.
TEST_F(LooseSetTest, MeasuresAFolderOfWrittenRecordings) {
    ProbeVideoEdit probe;
    set_.SetVideoEdit(&probe);
    // Only the first element names std::pair; the second one's braces are converted to the type
    // deduced from it.
    for (const auto& [name, seconds] : {std::pair{"cam1.wmv", 1.0}, {"cam2.wmv", 2.0}}) {
        fixture::WmvSpec spec;
        spec.duration_s = seconds;
        // writeWmv returns an error text, empty on success, so a failure shows its reason in the
        // test output.
        ASSERT_EQ(fixture::writeWmv((root_ / "card" / name).string(), spec), "");
    }
    const std::string broken = Card("cam3.mp4", "not a recording");
    ASSERT_EQ(set_.LoadFiles({CardFolder()}), LoadResult::LoadOk);
    ASSERT_EQ(set_.Channels.size(), 2u);
    EXPECT_NEAR(set_.Channels[0].Duration, 1.0, 0.1);
    EXPECT_NEAR(set_.Channels[1].Duration, 2.0, 0.1);
    EXPECT_NEAR(set_.MaxDuration, 2.0, 0.1);
    const std::vector<std::string> log = Log();
    // Only the start of the line is matched, as the reason after the path is the demuxer's
    // wording.
    EXPECT_NE(std::find_if(log.begin(), log.end(),
                           [&](const std::string& line) {
                               return line.starts_with("Could not read video " + broken);
                           }),
              log.end());
}

} // namespace

// Every channel has a name of its own: a name another channel has too grows its extension, then
// its folders, so that no two cells, offsets or mark columns go by one name.
TEST_F(LooseSetTest, ChannelsAreToldApartByTheirNames) {
    struct Case {
        std::vector<std::string> files; // under the card folder
        std::vector<std::string> names;
    };
    // In the third row all three are "cam". With extensions cam.mkv stands alone, but the two
    // cam.mp4 still clash and take their folder. In the last row the nearest folder x is shared
    // too, so one more is added: a/x and b/x.
    const Case cases[] = {
        {{"cam1.mp4", "cam2.mp4"}, {"cam1", "cam2"}},
        {{"sample.mkv", "sample.avi", "other.ts"}, {"sample.mkv", "sample.avi", "other"}},
        {{"front/cam.mp4", "back/cam.mp4", "cam.mkv"},
         {"front/cam.mp4", "back/cam.mp4", "cam.mkv"}},
        {{"a/x/cam.mp4", "b/x/cam.mp4"}, {"a/x/cam.mp4", "b/x/cam.mp4"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> paths;
        for (const std::string& file : c.files) {
            // Card cannot create folders itself. Files of earlier rows may stay, because the load
            // is given explicit paths and not the folder.
            fs::create_directories((root_ / "card" / file).parent_path());
            paths.push_back(Card(file));
        }
        ASSERT_EQ(set_.LoadFiles(paths), LoadResult::LoadOk);
        std::vector<std::string> names;
        for (const VideoChannel& channel : set_.Channels)
            names.push_back(channel.Name);
        EXPECT_EQ(names, c.names);
        set_.Clear();
    }
}
