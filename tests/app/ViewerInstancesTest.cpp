/*
 * Runs the real viewer program as separate processes on one temporary data folder, and checks that
 * they keep their extracted recordings apart, remove them at an ordinary end, and clear what a
 * killed viewer left. The tests watch the viewers from outside: through the shared log, counted by
 * countLogged, and through the folders under temp, listed by extracted. A test starts a viewer,
 * polls with waitFor until a log line or file shows how far it has come, and then ends it with
 * close or a kill.
 */
#include "WindowTestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <memory>

using namespace windowtest;
namespace fs = std::filesystem;

namespace {

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Viewers run as users run them, side by side on one data folder.
class ViewerInstancesTest : public testing::Test {
protected:
    // A failed ASSERT leaves a test before its close calls, so viewers still running are killed
    // here, before dir_ is deleted under them.
    void TearDown() override {
        for (auto& viewer : viewers_)
            if (viewer->state() != QProcess::NotRunning) {
                viewer->kill();
                viewer->waitForFinished(10000);
            }
    }

    QString dataFolder() const { return dir_.path() + "/Quorvane/Tessarline"; }
    fs::path temp() const { return fs::path(dataFolder().toStdString()) / "temp"; }
    std::string in(const std::string& name) const { return dir_.path().toStdString() + "/" + name; }

    // Returns once the process runs, not once its set is loaded; callers wait for the log to tell
    // that. The reference stays good as more viewers start, because viewers_ moves its pointers
    // and not the processes. An empty name starts a viewer without an argument.
    QProcess& start(const std::string& file) {
        auto viewer = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_DATA_HOME", dir_.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        viewer->setProcessEnvironment(env);
        QStringList arguments;
        if (!file.empty())
            arguments << QString::fromStdString(file);
        viewer->start(QCoreApplication::applicationDirPath() + "/tessarline", arguments);
        EXPECT_TRUE(viewer->waitForStarted(10000));
        viewers_.push_back(std::move(viewer));
        return *viewers_.back();
    }
    // Closes a viewer the way the desktop does at log-out.
    static void close(QProcess& viewer) {
        ::kill(static_cast<pid_t>(viewer.processId()), SIGTERM);
        EXPECT_TRUE(viewer.waitForFinished(10000));
        EXPECT_EQ(viewer.exitCode(), 0) << viewer.readAllStandardError().toStdString();
    }
    // The log is shared, so the count covers all viewers so far: a test waits for 1 after the
    // first start and for 2 after the second.
    int countLogged(const QString& prefix) const {
        int count = 0;
        for (const QString& line : logLines(dataFolder(), true))
            if (line.startsWith(prefix))
                ++count;
        return count;
    }
    // The condition is tried at least once, and then about every millisecond, often enough to
    // catch a file that exists only while a set is being extracted.
    static bool waitFor(const std::function<bool()>& done, int timeout_ms = 20000) {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > timeout_ms)
                return false;
            QThread::msleep(1);
        }
        return true;
    }
    // Every file in the viewers' folders, by folder.
    std::map<fs::path, std::vector<std::string>> extracted() const {
        std::map<fs::path, std::vector<std::string>> found;
        // A folder that cannot be opened, such as temp before a viewer has made it, gives an empty
        // listing instead of an exception.
        std::error_code ignored;
        for (const auto& folder : fs::directory_iterator(temp(), ignored)) {
            // Indexing makes the entry even when the folder holds no files, so an empty folder
            // left behind still shows in the result.
            auto& files = found[folder.path()];
            for (const auto& file : fs::directory_iterator(folder.path(), ignored))
                files.push_back(file.path().filename().string());
            // Directory order is unspecified; sorting lets a test compare whole lists.
            std::sort(files.begin(), files.end());
        }
        return found;
    }

    // Declared before viewers_, so that the processes are destroyed first and the folder after
    // them.
    QTemporaryDir dir_;
    std::vector<std::unique_ptr<QProcess>> viewers_;
};

TEST_F(ViewerInstancesTest, TwoViewersOnSetsWithTheSameChannelNameKeepTheirOwnRecordings) {
    const std::string set_a = writeZip(in("a.zip"), {{"clip.wmv", sets().bytes_a}});
    const std::string set_b = writeZip(in("b.zip"), {{"clip.wmv", sets().bytes_b}});
    QProcess& a = start(set_a);
    ASSERT_TRUE(waitFor([&] { return countLogged("Max ") == 1; }));
    QProcess& b = start(set_b);
    ASSERT_TRUE(waitFor([&] { return countLogged("Max ") == 2; }));

    auto folders = extracted();
    ASSERT_EQ(folders.size(), 2u);
    // Folder names are not known beforehand, so the content tells whose each one is. Were both to
    // hold the same recording, one of these paths would stay empty and fail below.
    fs::path folder_a, folder_b;
    for (const auto& [folder, files] : folders) {
        ASSERT_EQ(files, std::vector<std::string>{"clip.wmv"});
        (readAll(folder / "clip.wmv") == sets().bytes_a ? folder_a : folder_b) = folder;
    }
    ASSERT_FALSE(folder_a.empty());
    ASSERT_FALSE(folder_b.empty());
    EXPECT_EQ(readAll(folder_b / "clip.wmv"), sets().bytes_b);

    // The second viewer goes first, to show that its clean-up spares the folder of one still
    // running.
    close(b);
    folders = extracted();
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(folders.begin()->first, folder_a);
    EXPECT_EQ(readAll(folder_a / "clip.wmv"), sets().bytes_a);

    close(a);
    EXPECT_TRUE(extracted().empty());
    // Both folders were removed by their own viewers, not as leftovers.
    EXPECT_EQ(countLogged("Removed leftover"), 0);
}

TEST_F(ViewerInstancesTest, ViewerKilledMidLoadLeavesNothingAfterTheNextStart) {
    std::string noise(64 << 20, '\0');
    // A xorshift generator with a fixed seed gives the same 64 MiB on each run. The seed must not
    // be zero, since zero would stay zero.
    std::uint32_t x = 2463534242u;
    for (char& c : noise) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x);
    }
    // Stored (as every set here), so that extracting the large entry takes a while.
    const std::string set =
        writeZip(in("big.zip"), {{"cam1.wmv", sets().bytes_a}, {"cam2.wmv", noise}});
    noise.clear();

    QProcess& killed = start(set);
    const auto partial = [&] {
        for (const auto& [folder, files] : extracted())
            for (const std::string& file : files)
                if (file.starts_with(".part-"))
                    return true;
        return false;
    };
    ASSERT_TRUE(waitFor(partial));
    killed.kill(); // SIGKILL: nothing of the viewer runs any more
    ASSERT_TRUE(killed.waitForFinished(10000));
    const auto left = extracted();
    ASSERT_EQ(left.size(), 1u);
    // Kept now, because the next viewer deletes the folder and its log line has to name this very
    // path.
    const fs::path dead = left.begin()->first;

    QProcess& next = start("");
    ASSERT_TRUE(waitFor([&] { return countLogged("Removed leftover ") == 1; }));
    EXPECT_EQ(logIndex(logLines(dataFolder(), true),
                       QString::fromStdString("Removed leftover " + dead.string())) >= 0,
              true);
    EXPECT_FALSE(fs::exists(dead));
    close(next);
    EXPECT_TRUE(extracted().empty());
}

} // namespace
