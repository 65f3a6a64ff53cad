// The command line: what it opens, the options it knows, and the viewer's answers to --help,
// --version and an option it does not know, given without a display to show a window on.
#include "CommandLine.h"

#include "ChannelFormats.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>

namespace {

struct ParseCase {
    const char* label;
    std::vector<std::string> arguments;
    CommandLine::Action action;
    std::vector<std::string> files;
    bool as_set;
};

class CommandLineParse : public testing::TestWithParam<ParseCase> {
protected:
    // A folder holding a file whose name begins like an option, as the working folder.
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        QFile odd(folder_.filePath("--odd.wmv"));
        ASSERT_TRUE(odd.open(QIODevice::WriteOnly));
        saved_ = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(folder_.path()));
    }
    void TearDown() override { QDir::setCurrent(saved_); }

    QTemporaryDir folder_;
    QString saved_;
};

TEST_P(CommandLineParse, NamesWhatOpensOrWhatToAnswer) {
    const CommandLine::Parsed parsed = CommandLine::Parse(GetParam().arguments);
    EXPECT_EQ(parsed.action, GetParam().action);
    EXPECT_EQ(parsed.files, GetParam().files);
    EXPECT_EQ(parsed.as_set, GetParam().as_set);
    EXPECT_EQ(parsed.error.empty(), GetParam().action != CommandLine::Action::Refuse);
}

using Action = CommandLine::Action;

INSTANTIATE_TEST_SUITE_P(
    CommandLine, CommandLineParse,
    testing::Values(
        ParseCase{"Nothing", {}, Action::Open, {}, false},
        ParseCase{"EmptyOnly", {"", ""}, Action::Open, {}, false},
        ParseCase{"LastWins", {"a.zip", "b.wmv", ""}, Action::Open, {"b.wmv"}, false},
        ParseCase{"SlashAndDashAreNames", {"/x", "-x"}, Action::Open, {"-x"}, false},
        ParseCase{"Help", {"a.zip", "--help"}, Action::Help, {}, false},
        ParseCase{"ShortHelp", {"-h", "a.zip"}, Action::Help, {}, false},
        ParseCase{"Version", {"--version"}, Action::Version, {}, false},
        ParseCase{"Set",
                  {"a.zip", "--set", "c1.mp4", "", "c2.mov", "--help"},
                  Action::Open,
                  {"c1.mp4", "c2.mov", "--help"},
                  true},
        ParseCase{"SetOfNothing", {"a.zip", "--set", ""}, Action::Open, {}, true},
        ParseCase{"UnknownOption", {"--fullscreen", "a.zip"}, Action::Refuse, {}, false},
        ParseCase{
            "OptionThatNamesAFile", {"a.zip", "--odd.wmv"}, Action::Open, {"--odd.wmv"}, false},
        ParseCase{"AfterDoubleDash", {"--", "--help", "--x"}, Action::Open, {"--x"}, false}),
    [](const auto& info) { return std::string(info.param.label); });

struct AnswerCase {
    const char* label;
    QStringList arguments;
    int exit_code;
    const char* out_starts; // what standard output begins with
    const char* err_starts; // what standard error begins with
};

class CommandLineAnswer : public testing::TestWithParam<AnswerCase> {};

// Answered and ended before any window is made: they work with no display at all.
TEST_P(CommandLineAnswer, IsPrintedWithoutAWindow) {
    QProcess viewer;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(name);
    QTemporaryDir data;
    env.insert("XDG_DATA_HOME", data.path());
    viewer.setProcessEnvironment(env);
    viewer.start(QCoreApplication::applicationDirPath() + "/tessarline", GetParam().arguments);
    ASSERT_TRUE(viewer.waitForFinished(10000));
    EXPECT_EQ(viewer.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(viewer.exitCode(), GetParam().exit_code);
    const std::string out = viewer.readAllStandardOutput().toStdString();
    const std::string err = viewer.readAllStandardError().toStdString();
    EXPECT_EQ(out.substr(0, std::strlen(GetParam().out_starts)), GetParam().out_starts);
    EXPECT_EQ(err.substr(0, std::strlen(GetParam().err_starts)), GetParam().err_starts);
    EXPECT_FALSE(QDir(data.path() + "/Quorvane").exists()) << "no window, no log";
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, CommandLineAnswer,
    testing::Values(
        AnswerCase{"Help", {"--help"}, 0, "Usage: tessarline [FILE | FOLDER]\n", ""},
        AnswerCase{"Version", {"--version"}, 0, "Tessarline " TESSARLINE_VERSION "\n", ""},
        AnswerCase{"Unknown",
                   {"--fullscreen"},
                   CommandLine::kUsageExit,
                   "",
                   "tessarline: unknown option --fullscreen\nTry 'tessarline --help'."}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(CommandLineUsage, NamesEveryFormAndEveryRecordingExtension) {
    const std::string usage = CommandLine::Usage();
    for (const char* part : {"--set FILE...", "FOLDER", "--help", "--version", ".zip", ".wmv",
                             ".asf", ".mp4", ".mov", ".mkv", ".webm", ".avi", ".ts", ".m2ts"})
        EXPECT_NE(usage.find(part), std::string::npos) << part;
}

// The desktop entry offers the viewer for every recording format and for set archives, ranked
// below the handlers a desktop already has, and hands the files chosen over as one set.
TEST(DesktopEntry, OffersEveryFormatAndHandsTheChosenFilesOverAsOneSet) {
    QFile file(QStringLiteral(TESSARLINE_SOURCE_DIR "/app/desktop/tessarline.desktop"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    EXPECT_TRUE(
        lines.contains(QString::fromStdString("MimeType=" + ChannelFormats::DesktopMimeTypes())));
    EXPECT_TRUE(lines.contains("InitialPreference=0"));
    ASSERT_TRUE(lines.contains("Exec=tessarline --set %F"));
    // Started from the menu the field is empty; from a file manager it names the files.
    EXPECT_TRUE(CommandLine::Parse({"--set"}).files.empty());
    EXPECT_EQ(CommandLine::Parse({"--set", "/r/cam1.mp4", "/r/cam2.mp4"}).files,
              (std::vector<std::string>{"/r/cam1.mp4", "/r/cam2.mp4"}));
}

} // namespace
