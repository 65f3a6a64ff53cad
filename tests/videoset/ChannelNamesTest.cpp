/*
 * Checks that the names ChannelNames gives out are distinct, within kMaxNameBytes and never cut
 * inside a UTF-8 character. What Take returns depends on the names the same object gave before, so
 * the order of calls matters and each test uses objects of its own.
 */
#include "ChannelNames.h"

#include <QString>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace {

// QString replaces malformed UTF-8 with a substitute character, so a name cut inside a character
// comes back different.
bool RoundTrips(const std::string& name) {
    return QString::fromStdString(name).toStdString() == name;
}

TEST(ChannelNames, CollidingNamesAreNumberedBeforeTheExtension) {
    ChannelNames names;
    // The steps build on each other. "clip (3).wmv" is taken as it stands, so the next "clip.wmv"
    // goes from 2 to 4. A numbered name that is already taken gets a second number, and a
    // difference in case alone makes a new name.
    const std::vector<std::pair<std::string, std::string>> steps = {
        {"clip.wmv", "clip.wmv"},
        {"clip.wmv", "clip (2).wmv"},
        {"clip (3).wmv", "clip (3).wmv"},
        {"clip.wmv", "clip (4).wmv"},
        {"CLIP.wmv", "CLIP.wmv"},
        {"clip (2).wmv", "clip (2) (2).wmv"},
        {".wmv", ".wmv"},
        {".wmv", " (2).wmv"},
        {"noext", "noext"},
        {"noext", "noext (2)"}};
    for (const auto& [bare, expected] : steps)
        EXPECT_EQ(names.Take(bare), expected) << bare;
    names.Reset();
    EXPECT_EQ(names.Take("clip.wmv"), "clip.wmv");
}

TEST(ChannelNames, LongNamesAreShortenedAtCharacterBoundaries) {
    // Names of the longest length made of characters of every UTF-8 length, so that the cut for
    // the suffix falls inside a character in every position.
    const std::string characters[] = {"a", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x8E\xA5"};
    for (const std::string& character : characters) {
        for (std::size_t shift = 0; shift < 4; ++shift) {
            std::string stem(shift, 'x');
            // The 4 is the length of ".wmv", which is added after the loop.
            while (stem.size() + character.size() + 4 <= ChannelNames::kMaxNameBytes)
                stem += character;
            const std::string bare = stem + ".wmv";
            SCOPED_TRACE(bare);
            ChannelNames names;
            std::set<std::string> seen;
            // Twelve copies take the suffix from " (2)" to " (12)", one byte longer, which moves
            // the cut once more.
            for (int copy = 0; copy < 12; ++copy) {
                const std::string name = names.Take(bare);
                EXPECT_LE(name.size(), ChannelNames::kMaxNameBytes);
                EXPECT_TRUE(name.ends_with(".wmv")) << name;
                EXPECT_TRUE(RoundTrips(name)) << name;
                EXPECT_TRUE(seen.insert(name).second) << name;
            }
        }
    }
}

TEST(ChannelNames, ManyCollisionsAndManyNamesStayDistinct) {
    ChannelNames names;
    std::set<std::string> seen;
    for (int i = 0; i < 3000; ++i)
        seen.insert(names.Take("clip.wmv"));
    EXPECT_EQ(seen.size(), 3000u);
    EXPECT_TRUE(seen.count("clip (3000).wmv"));
    // Long names that differ only past the point where a numbered name is cut share numbers.
    const std::string prefix(240, 'p');
    // Each bare name has 240 + 4 + 4 = 248 bytes. The second copy of each is the one that needs a
    // number.
    for (int i = 0; i < 200; ++i)
        for (int copy = 0; copy < 2; ++copy)
            EXPECT_TRUE(seen.insert(names.Take(prefix + std::to_string(1000 + i) + ".wmv")).second);
    // 3000 short names and 200 * 2 long ones.
    EXPECT_EQ(seen.size(), 3400u);
}

TEST(ChannelNames, TrimUtf8KeepsWholeCharacters) {
    // The euro sign fills bytes 2 to 4 of the first text, so limits of 3 and 4 both fall inside it
    // and leave "ab", while 5 keeps it whole. A limit inside the very first character leaves
    // nothing.
    const std::pair<std::string, std::size_t> cases[] = {
        {"ab\xE2\x82\xAC", 4},    {"ab\xE2\x82\xAC", 3}, {"ab\xE2\x82\xAC", 5},
        {"\xF0\x9F\x8E\xA5z", 3}, {"abc", 10},           {"abc", 0}};
    const std::string expected[] = {"ab", "ab", "ab\xE2\x82\xAC", "", "abc", ""};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        std::string text = cases[i].first;
        ChannelNames::TrimUtf8(text, cases[i].second);
        EXPECT_EQ(text, expected[i]) << i;
    }
}

} // namespace
