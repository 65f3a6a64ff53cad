/*
 * Checks how LoosePlan orders names and which steps it makes from a folder or from a list of
 * paths. The plans depend on what each path really is, so LoosePlanFolder gives each of its tests
 * an empty temporary folder to fill with files, links and folders. ExpectSteps then compares the
 * plan with the expected one, position by position.
 */
#include "LoosePlan.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

TEST(LoosePlan, NamesAreOrderedByTheirNumbersAndWithoutCase) {
    // Each name comes before the next.
    const std::vector<std::vector<std::string>> chains = {
        {"cam1.mp4", "cam2.mp4", "cam10.mp4", "cam11.mp4"},
        {"a.mp4", "B.mp4", "c.mp4"},
        {"GOPR0009.MP4", "GOPR0010.MP4", "GP010010.MP4"},
        {"cam01.mp4", "cam1.mp4"}, // same value: the bytes decide
        {"x9", "x009a", "x10"},
        {"clip.mp4", "clip1.mp4", "clip2.mp4"},
        {"2024-05-01 09.mp4", "2024-05-01 10.mp4", "2024-05-02 08.mp4"},
        {"z99999999999999999999999.mp4", "z100000000000000000000000.mp4"}};
    // Neighbours are compared both ways, since sorting needs a strict order. Runs of digits count
    // as numbers: "x009a" falls between "x9" and "x10" because 009 equals 9 and the "a" then makes
    // it the later one. The last chain has numbers too large for 64 bits, so converting them to an
    // integer would not do.
    for (const std::vector<std::string>& chain : chains)
        for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
            EXPECT_TRUE(LoosePlan::NameBefore(chain[i], chain[i + 1])) << chain[i];
            EXPECT_FALSE(LoosePlan::NameBefore(chain[i + 1], chain[i])) << chain[i];
        }
    EXPECT_FALSE(LoosePlan::NameBefore("same.mp4", "same.mp4"));
}

class LoosePlanFolder : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running at the same time apart. A folder left by an
        // earlier run with the same id is cleared first.
        dir_ = fs::temp_directory_path() / ("looseplan-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Write(const std::string& name, std::size_t bytes = 3) {
        std::ofstream(dir_ / name, std::ios::binary) << std::string(bytes, 'v');
        return (dir_ / name).string();
    }

    fs::path dir_;
};

struct Expected {
    std::string name;
    bool video;
    // Empty for a file that is taken, but also for one that is merely not a video, such as
    // notes.txt.
    std::string skip_reason;
};

void ExpectSteps(const std::vector<LoosePlan::Step>& steps, const std::vector<Expected>& expected) {
    // Stops this function when the sizes differ, so the loop cannot read past the end of expected.
    // The calling test still goes on.
    ASSERT_EQ(steps.size(), expected.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(steps[i].name, expected[i].name);
        EXPECT_EQ(steps[i].video, expected[i].video);
        EXPECT_EQ(steps[i].skip_reason, expected[i].skip_reason);
    }
}

TEST_F(LoosePlanFolder, AFolderGivesItsVideoFilesInNameOrderAndSaysWhyOthersAreLeftOut) {
    // Sizes other than the default 3 let the checks at the end tell which file was measured.
    Write("cam10.MP4", 10);
    Write("cam2.mkv", 20);
    Write("cam1.mov");
    Write("._cam1.mov"); // a resource fork a copy from another system leaves beside the file
    Write("notes.txt");
    Write("set.zip");
    // Named like a video, yet expected as a plain folder: what the entry is outweighs its
    // extension.
    fs::create_directories(dir_ / "thumbs.mp4");
    fs::create_directories(dir_ / "day2");
    Write("day2/cam1.mp4");
    fs::create_symlink(dir_ / "cam2.mkv", dir_ / "link.mp4");
    fs::create_symlink(dir_ / "gone.mp4", dir_ / "dangling.mp4");
    // Its extension is a video's, so only its type can rule it out. Opening it to read would block
    // until a writer came.
    ASSERT_EQ(::mkfifo((dir_ / "pipe.ts").c_str(), 0600), 0);

    std::string error;
    const std::vector<LoosePlan::Step> steps = LoosePlan::FromFolder(dir_.string(), error);
    EXPECT_EQ(error, "");
    // The file inside day2 has no step, as folders are listed but not entered. Among the names,
    // cam2 comes before cam10. The dangling link carries the system's own reason, while the link
    // to a real file is taken like any other.
    ExpectSteps(steps, {{"._cam1.mov", true, "hidden file"},
                        {"cam1.mov", true, ""},
                        {"cam2.mkv", true, ""},
                        {"cam10.MP4", true, ""},
                        {"dangling.mp4", true, "No such file or directory"},
                        {"day2", false, "folder"},
                        {"link.mp4", true, ""},
                        {"notes.txt", false, ""},
                        {"pipe.ts", true, "not a regular file"},
                        {"set.zip", false, ""},
                        {"thumbs.mp4", false, "folder"}});
    EXPECT_EQ(steps[1].path, (dir_ / "cam1.mov").string());
    EXPECT_EQ(steps[3].size_bytes, 10u);
    // Step 6 is link.mp4, and 20 is the size of cam2.mkv, which it points to, not of the link
    // itself.
    EXPECT_EQ(steps[6].size_bytes, 20u);
}

TEST_F(LoosePlanFolder, AMissingFolderSaysWhy) {
    std::string error;
    EXPECT_TRUE(LoosePlan::FromFolder((dir_ / "none").string(), error).empty());
    EXPECT_EQ(error, "No such file or directory");
}

TEST_F(LoosePlanFolder, AListKeepsItsOrderAndTakesAFileOnce) {
    const std::string b = Write("b.mp4");
    const std::string a = Write("a.avi");
    // Another path to the same file, which comparing the paths as text would miss.
    fs::create_symlink(dir_ / "b.mp4", dir_ / "same.mp4");
    const std::string txt = Write("t.txt");
    const std::string same = (dir_ / "same.mp4").string();
    const std::string folder = dir_.string();
    const std::vector<LoosePlan::Step> steps = LoosePlan::FromList({b, a, b, txt, same, folder});
    // The names are the paths as given, and b stays ahead of a. The link counts as a repeat of b,
    // and the folder gets one step instead of being expanded.
    ExpectSteps(steps, {{b, true, ""},
                        {a, true, ""},
                        {b, true, "named twice"},
                        {txt, false, ""},
                        {same, true, "named twice"},
                        {folder, false, "folder"}});
}

} // namespace
