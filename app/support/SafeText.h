// Text from outside (notes typed, set and channel names) made safe to show on screen and to log:
// controls, line separators and direction marks written as escapes (\x1b, \u202e), and each byte
// of a file name that is no UTF-8 (see NativeName) as \xNN, the way the log writes them.
// Thread-safe: pure functions, and the log's own lock.
#pragma once

#include <QString>

class SafeText {
public:
    // The text as it is shown on screen.
    static QString Shown(const QString& text);
    // Writes the text to the log as one line.
    static void Log(const QString& text);
};
