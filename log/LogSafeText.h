// Makes text from outside (file names, paths, archive entry names) safe to put into a log line:
// characters that could break, forge or visually reorder a line are written as escapes.
// Thread-safe: pure functions.
#pragma once

#include <cstddef>
#include <string>

// True for a code point that must never reach a log line or a file name raw: C0 and C1 controls,
// DEL, the Unicode line and paragraph separators and the bidirectional formatting marks.
bool IsUnsafeCodePoint(char32_t code_point);

// Length in bytes of the well-formed UTF-8 character at text[at], with its code point; 0 when the
// bytes there are not well-formed UTF-8 (overlong, a surrogate, beyond U+10FFFF, cut short).
std::size_t DecodeUtf8(const std::string& text, std::size_t at, char32_t& code_point);

// The text with every unsafe code point written as \xNN (below U+0080) or \uXXXX, and every byte
// that is not part of well-formed UTF-8 as \xNN.
std::string LogSafeText(const std::string& text);
