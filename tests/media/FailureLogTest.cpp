// Failures that repeat for every frame are logged once per cause, so they cannot wash the small
// rotating log away.
#include "FailureLog.h"

#include "Logger.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Two causes are noted in turn so that a cause has to be remembered across another, not just
// compared with the one before it. The audio cause is noted 500 times and the video one at frames
// 0, 100, 200, 300 and 400. Summing what note returns gives 2, one for the first time each cause
// is seen.
TEST(FailureLog, EachCauseIsLoggedOnceHoweverOftenItRepeats) {
    QTemporaryDir folder;
    const QString log_path = folder.filePath("viewer.log");
    AppLog.SetLogFile(log_path.toStdString(), 5);
    FailureLog failures("/sets/cam1.wmv");
    int logged = 0;
    for (int frame = 0; frame < 500; ++frame) {
        logged += failures.note("audio cannot be converted: Invalid argument");
        if (frame % 100 == 0)
            logged += failures.note("a video packet cannot be decoded: Invalid data");
    }
    AppLog.SetLogFile("", 0);
    EXPECT_EQ(logged, 2);
    QFile log(log_path);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = log.readAll().trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2);
    // Frame 0 notes the audio cause before the video one, which fixes the order of the lines. Only
    // the end of a line is compared, as what the logger puts before the path is not under test.
    EXPECT_TRUE(
        lines[0].trimmed().endsWith(" /sets/cam1.wmv: audio cannot be converted: Invalid argument"))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].trimmed().endsWith(
        " /sets/cam1.wmv: a video packet cannot be decoded: Invalid data"))
        << lines[1].toStdString();
}

// The path holds a newline and the three UTF-8 bytes of U+2028, a line separator. Written raw, the
// newline would split the entry and let its second half pass for an entry of its own. The split
// must therefore give one line, with both characters spelled out as text.
TEST(FailureLog, APathThatCouldForgeALineIsEscaped) {
    QTemporaryDir folder;
    const QString log_path = folder.filePath("viewer.log");
    AppLog.SetLogFile(log_path.toStdString(), 5);
    FailureLog failures("/sets/cam\n2026-12-17 00:00:00.000 forged\xe2\x80\xa8.wmv");
    failures.note("a video packet cannot be decoded: Invalid data");
    AppLog.SetLogFile("", 0);
    QFile log(log_path);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = log.readAll().trimmed().split('\n');
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].trimmed().endsWith(" /sets/cam\\x0a2026-12-17 00:00:00.000 "
                                            "forged\\u2028.wmv: a video packet cannot be decoded: "
                                            "Invalid data"))
        << lines[0].toStdString();
}
