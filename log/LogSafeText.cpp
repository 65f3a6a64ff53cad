/*
 * Escapes text for the log one character at a time. LogSafeText() asks DecodeUtf8() for the
 * character at each position, then escapes the byte if it is malformed, escapes the code point if
 * IsUnsafeCodePoint() says so, and copies it unchanged otherwise.
 */
#include "LogSafeText.h"

#include <cstdio>

namespace {

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

} // namespace

bool IsUnsafeCodePoint(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
           c == 0x2028 || c == 0x2029 || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

// The lead byte gives the length and the first bits, and each continuation byte adds six more. E2
// 82 AC starts with 2, becomes 0x82 and then 0x20AC, length 3. C0 AF yields 0x2F, below 0x80, and
// is refused as overlong. On a 0 result code_point is left untouched.
std::size_t DecodeUtf8(const std::string& text, std::size_t at, char32_t& code_point) {
    if (at >= text.size())
        return 0;
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    char32_t value = 0;
    char32_t smallest = 0; // below this the encoding is overlong
    if (lead < 0x80) {
        code_point = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1F;
        smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0F;
        smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07;
        smallest = 0x10000;
    } else {
        return 0;
    }
    // Checked before the loop, which would otherwise read past the end of a character cut short.
    if (text.size() - at < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[at + i]);
        if (!IsContinuation(byte))
            return 0;
        value = value << 6 | (byte & 0x3F);
    }
    if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    code_point = value;
    return length;
}

std::string LogSafeText(const std::string& text) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        char32_t code_point = 0;
        const std::size_t length = DecodeUtf8(text, at, code_point);
        char escaped[12];
        // Only one byte is consumed, so decoding picks up again at the very next one.
        if (length == 0) {
            std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(text[at]));
            shown += escaped;
            ++at;
            continue;
        }
        if (IsUnsafeCodePoint(code_point)) {
            if (code_point < 0x80)
                std::snprintf(escaped, sizeof escaped, "\\x%02x",
                              static_cast<unsigned>(code_point));
            else
                std::snprintf(escaped, sizeof escaped, "\\u%04x",
                              static_cast<unsigned>(code_point));
            shown += escaped;
        } else {
            shown.append(text, at, length);
        }
        at += length;
    }
    return shown;
}
