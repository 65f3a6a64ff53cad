// Small file helpers of the log. Thread-safe (no shared state).
#pragma once

#include <string>

// Handle value that stands for "no open file".
constexpr int INVALID_HANDLE_VALUE = -1;

// Writes all bytes of text to the open descriptor; an invalid handle writes nothing. Errors are
// ignored: the log never reports its own failures.
void WriteTextToHandle(int handle, const std::string& text);
