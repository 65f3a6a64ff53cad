/*
 * Runs the start-up helpers against tables of cases: which command line argument names the
 * start-up file, where the data folder lies, and which help page is found. The last two work on
 * real folders below a temporary one that goes away with each test. The data folder cases also
 * change the process environment, which ScopedEnv puts back when the test ends.
 */
#include "StartUp.h"

#include "HelpSystem.h"
#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>

namespace {

struct ArgumentsCase {
    std::vector<std::string> arguments;
    std::string startup_file;
};

class StartupFileTest : public testing::TestWithParam<ArgumentsCase> {};

TEST_P(StartupFileTest, LastNonEmptyArgumentWins) {
    EXPECT_EQ(StartupFileFrom(GetParam().arguments), GetParam().startup_file);
}

// No argument is read as an option: -x and /x come back unchanged, and -platform offscreen gives
// offscreen as the last one. A trailing empty argument is passed over, so a.zip wins.
INSTANTIATE_TEST_SUITE_P(CommandLine, StartupFileTest,
                         testing::Values(ArgumentsCase{{}, ""},
                                         ArgumentsCase{{"a.zip", "b.wmv"}, "b.wmv"},
                                         ArgumentsCase{{"a.zip", ""}, "a.zip"},
                                         ArgumentsCase{{"", ""}, ""}, ArgumentsCase{{"/x"}, "/x"},
                                         ArgumentsCase{{"-x"}, "-x"},
                                         ArgumentsCase{{"-platform", "offscreen"}, "offscreen"},
                                         ArgumentsCase{{"day 1.zip"}, "day 1.zip"}));

// Sets environment variables for one scope and restores them afterwards.
class ScopedEnv {
public:
    // No value means the variable is removed, which differs from setting it empty. The old state
    // is recorded first, and the name is kept as a pointer, so it must outlive this object, as a
    // literal does.
    void set(const char* name, const std::optional<QString>& value) {
        saved_.push_back({name, qEnvironmentVariableIsSet(name)
                                    ? std::optional<QByteArray>(qgetenv(name))
                                    : std::nullopt});
        if (value)
            qputenv(name, value->toUtf8());
        else
            qunsetenv(name);
    }
    ~ScopedEnv() {
        // Going backwards matters when a name was set twice: with A replaced by B and then C, B is
        // put back first and A last.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
            it->second ? qputenv(it->first, *it->second) : qunsetenv(it->first);
    }

private:
    std::vector<std::pair<const char*, std::optional<QByteArray>>> saved_;
};

// The label becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits or underscores.
struct DataFolderCase {
    const char* label;
    std::optional<QString> xdg_data_home; // "$T" stands for the temporary folder
    std::optional<QString> home;
    QString expected; // relative to the temporary folder; empty: start-up must fail
};

class DataFolderTest : public testing::TestWithParam<DataFolderCase> {};

TEST_P(DataFolderTest, FolderIsNamedAndCreatedOrStartFails) {
    QTemporaryDir tmp;
    // No value stays no value, so an unset variable remains unset.
    const auto subst = [&](const std::optional<QString>& v) -> std::optional<QString> {
        return v ? std::optional<QString>(QString(*v).replace("$T", tmp.path())) : std::nullopt;
    };
    // Declared after tmp, so the variables are restored before the folder is removed.
    ScopedEnv env;
    env.set("XDG_DATA_HOME", subst(GetParam().xdg_data_home));
    env.set("HOME", subst(GetParam().home));
    if (GetParam().expected.isEmpty()) {
        try {
            GetDataFolder();
            FAIL() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Could not find %APPDATA%");
        }
        return;
    }
    const QString folder = QString::fromStdString(GetDataFolder());
    EXPECT_EQ(folder, tmp.path() + GetParam().expected);
    // The test makes no folder itself, so this one must come from GetDataFolder.
    EXPECT_TRUE(QDir(folder).exists());
}

// A relative or empty XDG_DATA_HOME counts as unset and HOME is used; a relative HOME is refused
// too, so the last case fails.
INSTANTIATE_TEST_SUITE_P(
    StartUp, DataFolderTest,
    testing::Values(
        DataFolderCase{"XdgDataHome", "$T/data", "$T/home", "/data/Quorvane/Tessarline"},
        DataFolderCase{"HomeWhenXdgUnset", std::nullopt, "$T/home",
                       "/home/.local/share/Quorvane/Tessarline"},
        DataFolderCase{"HomeWhenXdgEmpty", "", "$T/home", "/home/.local/share/Quorvane/Tessarline"},
        DataFolderCase{"HomeWhenXdgRelative", "rel/data", "$T/home",
                       "/home/.local/share/Quorvane/Tessarline"},
        DataFolderCase{"NoBaseFolder", std::nullopt, std::nullopt, ""},
        DataFolderCase{"OnlyRelativeBases", "rel", "rel", ""}),
    [](const auto& info) { return std::string(info.param.label); });

struct HelpCase {
    const char* label;
    std::vector<const char*> files; // created in the program folder
    QString expected;               // relative to the program folder; empty: no help
};

class HelpTopicTest : public testing::TestWithParam<HelpCase> {};

TEST_P(HelpTopicTest, ChmBesideTheProgramWinsOverHtmlHelp) {
    QTemporaryDir tmp;
    const QString program = tmp.path() + "/bin";
    QDir().mkpath(program + "/help");
    // Both help folders exist in every case, so only the files decide the result.
    QDir().mkpath(tmp.path() + "/share/tessarline/help");
    for (const char* file : GetParam().files) {
        QFile f(program + "/" + file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QUrl url = HelpSystem::TopicUrl(program, 101);
    // The slash after bin makes it the base folder, so ../share resolves to share beside bin. The
    // canonical path is used since the temporary folder may be reached through a link.
    if (GetParam().expected.isEmpty())
        EXPECT_TRUE(url.isEmpty()) << url.toString().toStdString();
    else
        EXPECT_EQ(url, QUrl::fromLocalFile(QDir(tmp.path()).canonicalPath() + "/bin/")
                           .resolved(QUrl(GetParam().expected)));
}

// The first case has both kinds of help, so it shows which wins. Only the HTML pages carry an
// anchor for topic 101.
INSTANTIATE_TEST_SUITE_P(
    Help, HelpTopicTest,
    testing::Values(HelpCase{"Chm", {"Tessarline.chm", "help/index.html"}, "Tessarline.chm"},
                    HelpCase{
                        "HtmlBesideProgram", {"help/index.html"}, "help/index.html#main-window"},
                    HelpCase{"HtmlInstalled",
                             {"../share/tessarline/help/index.html"},
                             "../share/tessarline/help/index.html#main-window"},
                    HelpCase{"NoHelp", {}, ""}),
    [](const auto& info) { return std::string(info.param.label); });

} // namespace
