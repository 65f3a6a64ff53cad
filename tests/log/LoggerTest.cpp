/*
 * Exercises the log writer on real files in temporary folders: line format, the shift of numbered
 * files once the current one has passed its size limit, long messages, and several threads or
 * processes writing at once. The rotation tests set a small MaxFileSize, name the file and write;
 * helpers then read the folder back with stamps replaced, so whole files can be compared.
 * Concurrent writers leave the order of lines open, so expectWholeLines checks structure and
 * completeness instead.
 */
#include "Logger.h"

#include "Files.h"
#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <new>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

const QString kLimit = "Limit reached. Continuing in next log file.\r\n";
const QString kContinue = "Continuing from previous log file\r\n";
// Multiline lets ^ match after each line break, so the stamp of every line is found, not just the
// first.
const QRegularExpression kStamp(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} )",
                                QRegularExpression::MultilineOption);

QString readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "<missing>";
    return QString::fromUtf8(f.readAll());
}

void writeFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

// File contents with every time stamp replaced by "T ", so expectations can be exact.
QString withoutStamps(QString text) {
    return text.replace(kStamp, "T ");
}

std::map<QString, QString> folderContents(const QString& folder) {
    std::map<QString, QString> files;
    for (const QString& name : QDir(folder).entryList(QDir::Files))
        files[name] = withoutStamps(readFile(folder + "/" + name));
    return files;
}

class LoggerTest : public testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.path() + "/" + name; }
};

TEST_F(LoggerTest, WithoutFileNameNothingIsWritten) {
    Logger log;
    log.Write("dropped");
    log.SetLogFile("", 5);
    log.Write("dropped too");
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST_F(LoggerTest, MissingFileIsCreatedWithStampedCrLfLine) {
    Logger log;
    log.SetLogFile(path("viewer.log").toStdString(), 5);
    log.Write("Initialized logging");
    const QString text = readFile(path("viewer.log"));
    EXPECT_TRUE(
        QRegularExpression(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} Initialized logging\r\n$)")
            .match(text)
            .hasMatch())
        << text.toStdString();
}

TEST_F(LoggerTest, FileOfExactlyTheLimitTakesOneMoreLineBeforeRotating) {
    Logger log;
    log.MaxFileSize = 100;
    log.SetLogFile(path("viewer.log").toStdString(), 5);
    // 98 + 2 bytes are exactly the limit, so the first line still goes in; the file is then over
    // 100 bytes and the second line moves it away.
    const QByteArray full = QByteArray(98, 'a') + "\r\n";
    writeFile(path("viewer.log"), full);

    log.Write("first");
    EXPECT_EQ(folderContents(dir.path()).size(), 1u);

    log.Write("second");
    const auto files = folderContents(dir.path());
    EXPECT_EQ(files.at("viewer2.log"), QString(full) + "T first\r\n" + kLimit);
    EXPECT_EQ(files.at("viewer.log"), kContinue + "T second\r\n");
}

struct RotationCase {
    const char* label;
    const char* log_name;
    int files_kept;
    std::map<QString, QString> before; // besides the full current file
    std::map<QString, QString> after;  // FULL stands for the full file's old content
};

void PrintTo(const RotationCase& c, std::ostream* os) {
    *os << c.label;
}

class RotationTest : public LoggerTest, public testing::WithParamInterface<RotationCase> {};

TEST_P(RotationTest, SeriesShiftsAsExpected) {
    const RotationCase& c = GetParam();
    // Made for every case, since writeFile creates no folders and one case logs into this one.
    QDir(dir.path()).mkpath("log.d");
    for (const auto& [name, content] : c.before)
        writeFile(path(name), content.toUtf8());
    // 50 bytes against a limit of 10, so the single write below already finds the file too large.
    const QString full(50, 'f');
    writeFile(path(c.log_name), full.toUtf8());

    Logger log;
    log.MaxFileSize = 10;
    log.SetLogFile(path(c.log_name).toStdString(), c.files_kept);
    log.Write("trigger");

    std::map<QString, QString> expected;
    // Copied, not referenced, because replace changes the string in place and the parameters are
    // const.
    for (auto [name, content] : c.after)
        expected[name] = content.replace("FULL", full + kLimit);
    auto actual = folderContents(dir.path());
    const auto nested = folderContents(path("log.d"));
    for (const auto& [name, content] : nested)
        actual["log.d/" + name] = content;
    EXPECT_EQ(actual, expected);
}

// Built from kContinue during static initialization, so it has to stay below it in the file.
const QString kNew = kContinue + "T trigger\r\n";

INSTANTIATE_TEST_SUITE_P(
    Logger, RotationTest,
    testing::Values(
        RotationCase{"FiveKeptAllPresent",
                     "viewer.log",
                     5,
                     {{"viewer2.log", "two"},
                      {"viewer3.log", "three"},
                      {"viewer4.log", "four"},
                      {"viewer5.log", "five"}},
                     {{"viewer.log", kNew},
                      {"viewer2.log", "FULL"},
                      {"viewer3.log", "two"},
                      {"viewer4.log", "three"},
                      {"viewer5.log", "four"}}},
        RotationCase{"FiveKeptWithGap",
                     "viewer.log",
                     5,
                     {{"viewer3.log", "three"}},
                     {{"viewer.log", kNew}, {"viewer2.log", "FULL"}, {"viewer4.log", "three"}}},
        RotationCase{"OneKept", "viewer.log", 1, {}, {{"viewer.log", kNew}}},
        RotationCase{"NoneKept",
                     "viewer.log",
                     0,
                     {{"viewer2.log", "two"}},
                     {{"viewer.log", "FULL" + kNew}, {"viewer2.log", "two"}}},
        RotationCase{"NegativeKept", "viewer.log", -3, {}, {{"viewer.log", "FULL" + kNew}}},
        RotationCase{"NoExtension",
                     "viewer",
                     3,
                     {{"viewer2", "two"}},
                     {{"viewer", kNew}, {"viewer2", "FULL"}, {"viewer3", "two"}}},
        RotationCase{"DotOnlyInFolderName",
                     "log.d/viewer",
                     2,
                     {},
                     {{"log.d/viewer", kNew}, {"log.d/viewer2", "FULL"}}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(LoggerTest, LongMessageIsCutToTheBuffer) {
    AppLog.SetLogFile(path("viewer.log").toStdString(), 5);
    const std::string long_text(5000, 'x');
    // Only the formatted message is cut, to 999 characters; LogText passes its string whole.
    LogMessage("%s", long_text.c_str());
    LogText("whole " + long_text);
    // AppLog is global, so it must let go of this file before the folder is removed and other
    // tests log.
    AppLog.SetLogFile("", 0);

    const QStringList lines = withoutStamps(readFile(path("viewer.log"))).split("\r\n");
    ASSERT_EQ(lines.size(), 3); // two lines and the empty rest after the last CR LF
    EXPECT_EQ(lines[0], "T " + QString(999, 'x'));
    EXPECT_EQ(lines[1], "T whole " + QString(5000, 'x'));
}

TEST_F(LoggerTest, WritingAfterDestructionDoesNothing) {
    alignas(Logger) unsigned char storage[sizeof(Logger)];
    Logger* log = new (storage) Logger;
    log->SetLogFile(path("viewer.log").toStdString(), 5);
    log->~Logger();
    log->Write("after the end");
    // The path was set but nothing was written before the destructor ran, so the mere existence of
    // the file would show a late write.
    EXPECT_FALSE(QFile::exists(path("viewer.log")));
}

// Every line in the series is whole and every expected text appears exactly once; rotated files
// end with the limit marker and their successors start with the continuation marker.
void expectWholeLines(const QString& folder, const std::set<QString>& expected_texts) {
    std::set<QString> seen;
    const QStringList names = QDir(folder).entryList(QDir::Files);
    for (const QString& name : names) {
        QString text = readFile(folder + "/" + name);
        const bool rotated_away = name != "viewer.log";
        // Numbers rise with age: of four files viewer4.log is the oldest and has no predecessor to
        // continue. This needs a series without gaps or dropped files and at least one rotation,
        // as a lone viewer.log would be expected to start with the continuation marker.
        const bool oldest = name == "viewer" + QString::number(names.size()) + ".log";
        if (rotated_away) {
            ASSERT_TRUE(text.endsWith(kLimit)) << name.toStdString();
            text.chop(kLimit.size());
        }
        if (!oldest) {
            ASSERT_TRUE(text.startsWith(kContinue)) << name.toStdString();
            text.remove(0, kContinue.size());
        }
        ASSERT_TRUE(text.endsWith("\r\n"));
        text.chop(2);
        for (const QString& line : text.split("\r\n")) {
            ASSERT_TRUE(kStamp.match(line).hasMatch()) << line.toStdString();
            // The stamp takes 24 characters: 10 for the date, 12 for the time and two spaces.
            const QString body = line.mid(24);
            ASSERT_TRUE(expected_texts.count(body)) << line.toStdString();
            ASSERT_TRUE(seen.insert(body).second) << "twice: " << line.toStdString();
        }
    }
    // Each text seen was expected and new, so equal counts mean that none is missing.
    EXPECT_EQ(seen.size(), expected_texts.size());
}

QString lineText(int writer, int i) {
    // Writer and line number make each text unique; the padding brings a logged line to about 84
    // bytes, so a limit of 3000 rotates roughly every 36 lines.
    return QString("writer %1 line %2 ").arg(writer).arg(i) + QString(40, 'p');
}

// Every line that `writers` writers of `lines` lines each write.
std::set<QString> allLineTexts(int writers, int lines) {
    std::set<QString> texts;
    for (int w = 0; w < writers; ++w)
        for (int i = 0; i < lines; ++i)
            texts.insert(lineText(w, i));
    return texts;
}

TEST_F(LoggerTest, ThreadsWriteOnlyWholeLines) {
    constexpr int kThreads = 6, kLines = 400;
    Logger log;
    log.MaxFileSize = 3000;
    // 2400 lines make fewer than a hundred files, far below the 10000 kept, so rotation drops no
    // line.
    log.SetLogFile(path("viewer.log").toStdString(), 10000);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&log, t] {
            for (int i = 0; i < kLines; ++i)
                log.Write(lineText(t, i).toStdString());
        });
    for (auto& t : threads)
        t.join();
    expectWholeLines(dir.path(), allLineTexts(kThreads, kLines));
}

TEST_F(LoggerTest, ProcessesRotateOnceAndNeverInterleave) {
    constexpr int kProcesses = 3, kLines = 400;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        // Each child makes its own Logger after the fork, so the processes share the files but no
        // lock held in ordinary memory.
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            Logger log;
            log.MaxFileSize = 3000;
            log.SetLogFile(path("viewer.log").toStdString(), 10000);
            for (int i = 0; i < kLines; ++i)
                log.Write(lineText(p, i).toStdString());
            // Leaving through _exit skips destructors and exit handlers: the child must neither
            // remove the folder the others use nor run on into the remaining tests.
            _exit(0);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    expectWholeLines(dir.path(), allLineTexts(kProcesses, kLines));
}

TEST(WriteTextToHandle, InvalidHandleWritesNothingAndValidOneWritesAll) {
    WriteTextToHandle(INVALID_HANDLE_VALUE, "nothing");
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // Nine bytes fit into the pipe's buffer, so the write can finish before anything reads; the
    // zeroed buf then ends the string for the comparison.
    WriteTextToHandle(fds[1], "all of it");
    close(fds[1]);
    char buf[32] = {};
    EXPECT_EQ(read(fds[0], buf, sizeof buf), 9);
    EXPECT_STREQ(buf, "all of it");
    close(fds[0]);
}

} // namespace
