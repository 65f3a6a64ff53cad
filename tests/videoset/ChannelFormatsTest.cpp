/*
 * Pins the accepted video formats and the texts made for the file chooser and the desktop entry.
 * The comparisons are exact, order included, so a format added to ChannelFormats::All() needs the
 * expected lists here changed too. Only the last test depends on the system it runs on: it looks
 * the types up in the shared MIME database.
 */
#include "ChannelFormats.h"

#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace {

TEST(ChannelFormats, TakesTodaysRecordersFilesAsWellAsWmv) {
    const std::vector<std::string> expected = {".wmv",  ".asf", ".mp4", ".m4v", ".mov", ".mkv",
                                               ".webm", ".avi", ".ts",  ".mts", ".m2ts"};
    std::vector<std::string> extensions;
    for (const ChannelFormats::Format& format : ChannelFormats::All())
        extensions.emplace_back(format.extension);
    EXPECT_EQ(extensions, expected);
}

TEST(ChannelFormats, ExtensionIsTheLastDotsPartOfTheLastComponentInLowerCase) {
    // Dots in folder names do not count, whether the separator is a slash or a backslash. A name
    // that ends in a dot gives ".", which differs from the empty result for a name without one.
    const std::pair<const char*, const char*> cases[] = {{"GOPR0001.MP4", ".mp4"},
                                                         {"/a.b/clip", ""},
                                                         {"c:\\x.y\\clip", ""},
                                                         {"clip.tar.gz", ".gz"},
                                                         {"/cards/00001.M2TS", ".m2ts"},
                                                         {"noext", ""},
                                                         {"trailing.", "."},
                                                         {"", ""}};
    for (const auto& [name, extension] : cases)
        EXPECT_EQ(ChannelFormats::ExtensionOf(name), extension) << name;
}

TEST(ChannelFormats, TheChooserOffersTheSetFirstAndEveryFormatTogether) {
    EXPECT_EQ(ChannelFormats::ChooserFilters(),
              (std::vector<std::string>{
                  "Video file set (*.zip)", "Video file (*.wmv)",
                  "Video files (*.wmv *.asf *.mp4 *.m4v *.mov *.mkv *.webm *.avi *.ts *.mts "
                  "*.m2ts)",
                  "All files (*.*)"}));
}

TEST(ChannelFormats, TheDesktopEntryNamesEachTypeOnce) {
    // Eleven extensions share eight types here, so repeats have to be dropped, and the archive's
    // type follows them. Each entry ends in a semicolon, the last one too.
    EXPECT_EQ(ChannelFormats::DesktopMimeTypes(),
              "video/x-ms-wmv;application/vnd.ms-asf;video/mp4;video/quicktime;video/x-matroska;"
              "video/webm;video/x-msvideo;video/mp2t;application/zip;");
}

// The types must be the ones the desktop gives files of these names, or "Open with" never offers
// the viewer for them.
TEST(ChannelFormats, EachTypeIsTheOneTheDesktopGivesItsExtension) {
    std::ifstream globs("/usr/share/mime/globs");
    if (!globs)
        GTEST_SKIP() << "no shared MIME database";
    // Each line pairs a type with a pattern, as in "video/mp4:*.mp4". One type can have several
    // lines, so whole lines are looked up rather than a single extension per type.
    std::set<std::string> lines;
    for (std::string line; std::getline(globs, line);)
        lines.insert(line);
    for (const ChannelFormats::Format& format : ChannelFormats::All())
        EXPECT_TRUE(lines.count(std::string(format.mime_type) + ":*" + format.extension))
            << format.extension;
    EXPECT_TRUE(lines.count(std::string(ChannelFormats::kArchiveMimeType) + ":*" +
                            ChannelFormats::kArchiveExtension));
}

} // namespace
