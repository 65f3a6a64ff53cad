/*
 * Checks that text prepared for a log line keeps printable UTF-8 as it is and shows control,
 * separator, direction and malformed input as escapes. One test compares exact results; the other
 * decodes an escaped string again and expects no unsafe code point in it.
 */
#include "LogSafeText.h"

#include <gtest/gtest.h>

namespace {

TEST(LogSafeText, EscapesWhatCouldBreakForgeOrReorderALine) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain name.wmv", "plain name.wmv"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xA5", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xA5"},
        {"line\nbreak\r\t\x7F", "line\\x0abreak\\x0d\\x09\\x7f"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"next\xC2\x85line", "next\\u0085line"}, // C1 NEL
        {"csi\xC2\x9B"
         "31m",
         "csi\\u009b31m"}, // C1 CSI
        {"a\xE2\x80\xA8"
         "b\xE2\x80\xA9",
         "a\\u2028b\\u2029"},                              // line, paragraph separators
        {"evil\xE2\x80\xAEvmw.exe", "evil\\u202evmw.exe"}, // right-to-left override
        {"\xE2\x81\xA6x\xE2\x81\xA9\xE2\x80\x8F\xD8\x9C", "\\u2066x\\u2069\\u200f\\u061c"},
        {"latin1 \xE9t\xE9", "latin1 \\xe9t\\xe9"}, // not UTF-8
        {"\xC0\xAF overlong", "\\xc0\\xaf overlong"},
        {"\xED\xA0\x80 surrogate", "\\xed\\xa0\\x80 surrogate"},
        {"cut \xE2\x82", "cut \\xe2\\x82"},
        {"\xF4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"}, // beyond U+10FFFF
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(LogSafeText(text), expected);
}

TEST(LogSafeText, EscapedTextHasNoUnsafeCharacterLeft) {
    std::string every_byte;
    // In rising order no byte above 0x7f completes a UTF-8 sequence, so each counts as malformed;
    // valid unsafe characters are appended below.
    for (int b = 0; b < 256; ++b)
        every_byte += static_cast<char>(b);
    const std::string shown = LogSafeText(every_byte + "\xC2\x85\xE2\x80\xA8\xE2\x80\xAE");
    for (std::size_t at = 0; at < shown.size();) {
        char32_t code_point = 0;
        const std::size_t length = DecodeUtf8(shown, at, code_point);
        // A length of zero would also keep the loop from ending.
        ASSERT_GT(length, 0u) << at;
        EXPECT_FALSE(IsUnsafeCodePoint(code_point)) << at;
        at += length;
    }
}

} // namespace
