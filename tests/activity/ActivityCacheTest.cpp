/*
 * Checks that activity measured by one scan is reused by the next only when its cache is whole and
 * belongs to the same files, and that a scan stopped half way leaves nothing that passes for a
 * cache. Most tests scan once to fill the cache, then spoil it, change the sizes asked for or kill
 * the writer, and scan or load again. ActivityStore is also called directly, so the file is judged
 * apart from the scanner's own report.
 */
#include "ActivitySetTest.h"
#include "ActivityStore.h"
#include "CacheFile.h"

#include <QDir>
#include <QFile>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class ActivityCacheTest : public ActivitySetTest {
protected:
    // Names the same folder and identity as cachePath, so what a scan with these options writes is
    // what the tests inspect.
    ActivityScanner::Options cachedOptions() const {
        ActivityScanner::Options options = ActivitySetTest::options();
        options.data_folder = data_.path();
        options.identity = kIdentity;
        return options;
    }
    std::string cachePath() const {
        return ActivityStore(data_.path()).pathFor(kIdentity).toStdString();
    }
    // The files in the cache's folder, the cache and any other.
    std::vector<std::string> cacheFolder() const {
        std::vector<std::string> names;
        std::error_code error;
        // With the error code a folder that does not exist gives an empty list instead of an
        // exception; the test of a cancelled scan needs that.
        for (const auto& entry : fs::directory_iterator(fs::path(cachePath()).parent_path(), error))
            names.push_back(entry.path().filename().string());
        return names;
    }
    std::vector<std::uint64_t> sizes() const {
        std::vector<std::uint64_t> sizes;
        for (const std::string& file : files())
            sizes.push_back(fs::file_size(file));
        return sizes;
    }
    // The cache is there and whole.
    bool cacheWhole() const {
        QString problem;
        // An absent cache gives no channels but no problem either, so both are looked at: a
        // problem fails the test here, absence is left to the caller.
        const auto channels = ActivityStore(data_.path()).load(kIdentity, sizes(), problem);
        EXPECT_EQ(problem, "");
        return channels.has_value();
    }
    static void expectTruth(const ActivityMap& map) {
        for (std::size_t c = 0; c < kTruth.size(); ++c) {
            const auto found = map.stretches(c, {});
            // Leaves only this function when it fails, and keeps the loop below from indexing past
            // the shorter list.
            ASSERT_EQ(found.size(), kTruth[c].size()) << "channel " << c;
            for (std::size_t i = 0; i < found.size(); ++i)
                EXPECT_NEAR(found[i].start_s, kTruth[c][i].start_s, 1.0);
        }
    }

    // New for every test, as the fixture is, so no test finds another's cache.
    QTemporaryDir data_;
};

TEST_F(ActivityCacheTest, ASecondScanReadsTheCacheWithoutReadingTheFiles) {
    // A copy of the set, so that its files can be spoilt once measured.
    QTemporaryDir copy;
    std::vector<std::string> copied;
    for (const std::string& file : files()) {
        copied.push_back(
            copy.filePath(QString::fromStdString(fs::path(file).filename())).toStdString());
        fs::copy_file(file, copied.back());
    }
    auto first = std::make_shared<ActivityMap>(copied.size());
    const ActivityScanner::Report measured = scan(first, cachedOptions(), {}, copied);
    EXPECT_FALSE(measured.from_cache);
    EXPECT_EQ(measured.cache_problem, "");
    ASSERT_TRUE(fs::is_regular_file(cachePath()));

    // The same sizes, nothing a decoder could read: only the cache can tell.
    for (const std::string& file : copied) {
        // Must be read before the stream is opened, as opening truncates the file to nothing.
        const auto size = fs::file_size(file);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << std::string(size, '\0');
    }
    auto second = std::make_shared<ActivityMap>(copied.size());
    std::vector<std::size_t> updated;
    ActivityScanner::Callbacks callbacks;
    // Reading the cache must still announce the channels, one call for each, or a view waiting for
    // updates would stay empty.
    callbacks.updated = [&](std::size_t c, double, double) { updated.push_back(c); };
    const ActivityScanner::Report read = scan(second, cachedOptions(), callbacks, copied);
    EXPECT_TRUE(read.from_cache);
    EXPECT_EQ(updated.size(), copied.size());
    expectTruth(*second);
    for (std::size_t c = 0; c < copied.size(); ++c) {
        const auto a = first->lane(c, 0.0, 60.0, 240);
        const auto b = second->lane(c, 0.0, 60.0, 240);
        for (std::size_t i = 0; i < a.size(); ++i) {
            // Compared exactly: both maps come from one measurement, so storing and loading it
            // must lose nothing.
            EXPECT_EQ(a[i].level, b[i].level);
            EXPECT_EQ(a[i].detail, b[i].detail);
        }
    }
}

TEST_F(ActivityCacheTest, ACancelledScanKeepsNothing) {
    auto map = std::make_shared<ActivityMap>(files().size());
    ActivityScanner* running = nullptr;
    std::atomic<bool> ready{false};
    ActivityScanner::Callbacks callbacks;
    callbacks.progress = [&](double) {
        // The scanner may report progress before its constructor has returned and running is set.
        // The callback waits for ready, which is stored after the pointer and so makes it visible
        // to this thread.
        while (!ready.load())
            std::this_thread::yield();
        running->cancel();
    };
    std::promise<ActivityScanner::Report> done;
    callbacks.finished = [&](const ActivityScanner::Report& r) { done.set_value(r); };
    {
        ActivityScanner scanner(files(), map, cachedOptions(), callbacks);
        running = &scanner;
        ready.store(true);
        // Waits for the scan to end by itself, so that the report is the one cancel led to and not
        // one brought about by the scanner's destruction.
        const ActivityScanner::Report report = done.get_future().get();
        EXPECT_TRUE(report.cancelled);
    }
    EXPECT_FALSE(fs::exists(cachePath()));
    EXPECT_TRUE(cacheFolder().empty());
}

TEST_F(ActivityCacheTest, ACacheThatCannotBeTrustedIsMeasuredAgainAndReplacedWhole) {
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> spoil;
    };
    // Reads the whole cache, lets change alter the bytes and writes them as a new file under the
    // same name.
    const auto rewrite = [](const std::string& path, auto change) {
        std::ifstream in(path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        change(bytes);
        fs::remove(path);
        std::ofstream(path, std::ios::binary) << bytes;
    };
    const Case cases[] = {
        {"cut short",
         [&](const std::string& p) { rewrite(p, [](std::string& b) { b.resize(b.size() / 2); }); }},
        {"one byte changed",
         [&](const std::string& p) {
             // Flips one bit and keeps the length, so only a check of the contents can notice.
             rewrite(p, [](std::string& b) { b[b.size() - 100] ^= 0x20; });
         }},
        {"grown", [&](const std::string& p) { rewrite(p, [](std::string& b) { b += "more"; }); }},
        {"of another version",
         [&](const std::string& p) { rewrite(p, [](std::string& b) { b[8] = 99; }); }},
        {"empty", [&](const std::string& p) { rewrite(p, [](std::string& b) { b.clear(); }); }},
        {"a link",
         [&](const std::string& p) {
             // The link leads to a whole cache, so it has to be refused for being a link, not for
             // what it holds.
             const std::string target = p + ".elsewhere";
             fs::rename(p, target);
             fs::create_symlink(target, p);
         }},
        {"a FIFO",
         [&](const std::string& p) {
             // A plain open for reading would block here, as nobody writes to the FIFO: a scan
             // that tried it would hang.
             fs::remove(p);
             ASSERT_EQ(mkfifo(p.c_str(), 0600), 0);
         }},
        {"a folder",
         [&](const std::string& p) {
             fs::remove(p);
             fs::create_directory(p);
         }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        auto map = std::make_shared<ActivityMap>(files().size());
        scan(map, cachedOptions());
        ASSERT_TRUE(cacheWhole());
        test.spoil(cachePath());
        // A new map, so that the truth checked below can only come from the second scan.
        map = std::make_shared<ActivityMap>(files().size());
        const ActivityScanner::Report report = scan(map, cachedOptions());
        EXPECT_FALSE(report.from_cache);
        EXPECT_NE(report.cache_problem, "");
        expectTruth(*map);
        // What could not be replaced (a folder in the way) stays unread; anything else is whole.
        if (fs::is_directory(cachePath())) {
            // A folder left here would keep any later case from getting its cache written.
            fs::remove(cachePath());
            continue;
        }
        // symlink_status does not follow links, so a link left in place fails even when its target
        // is a regular file.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(cachePath())));
        EXPECT_TRUE(cacheWhole());
        // Only the link case makes this file; for the others there is nothing to remove and no
        // error.
        fs::remove(cachePath() + ".elsewhere");
    }
}

TEST_F(ActivityCacheTest, AScanKilledAtAnyPointLeavesACacheWholeOrAbsent) {
    struct Case {
        const char* name;
        double at_fraction; // the child stops for good once its progress reaches this
        bool whole;         // the cache must then be there
    };
    const Case cases[] = {
        {"at its first progress", 0.0, false},
        {"in the coarse pass", 0.05, false},
        {"half way", 0.5, false},
        {"once finished", 2.0, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // The round before ended with a whole cache. Left there, the child would find it, and its
        // being whole would say nothing about the kill.
        fs::remove(cachePath());
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Tells the parent and waits to be killed.
            const auto halt = [&] {
                const char byte = 1;
                // Holds the calling thread for good, so the scan cannot get past the point under
                // test before the kill arrives.
                if (write(ready[1], &byte, 1) == 1)
                    for (;;)
                        pause();
                // Leaves without running destructors or the test framework's exit code in the
                // child.
                _exit(1);
            };
            ActivityScanner::Callbacks callbacks;
            callbacks.progress = [&](double f) {
                if (f >= test.at_fraction)
                    halt();
            };
            // Serves the last case, whose fraction of 2.0 is not meant to be reached by progress.
            // The cache must already be in place when finished is called.
            callbacks.finished = [&](const ActivityScanner::Report&) { halt(); };
            auto map = std::make_shared<ActivityMap>(files().size());
            ActivityScanner scanner(files(), map, cachedOptions(), callbacks);
            // The child must not return from the test body, or it would go on running the
            // remaining tests beside its parent.
            for (;;)
                pause();
        }
        // With the parent's copy closed, read returns 0 if the child dies without writing, instead
        // of blocking for ever.
        close(ready[1]);
        char byte = 0;
        EXPECT_EQ(read(ready[0], &byte, 1), 1);
        close(ready[0]);
        // SIGKILL cannot be caught, so the child gets no chance to tidy up.
        kill(child, SIGKILL);
        int status = 0;
        // Once this returns the child is gone, so the folder no longer changes while it is
        // inspected and the process id of its writer is no longer in use.
        waitpid(child, &status, 0);
        // Without whole the cache may be missing, but one that is there must load.
        if (test.whole || fs::exists(cachePath())) {
            EXPECT_TRUE(cacheWhole());
        }
        // Whatever its writer left is no cache and goes with the next one written.
        auto map = std::make_shared<ActivityMap>(files().size());
        scan(map, cachedOptions());
        EXPECT_TRUE(cacheWhole());
        EXPECT_EQ(cacheFolder(), std::vector<std::string>{fs::path(cachePath()).filename()});
    }
}

TEST_F(ActivityCacheTest, WhatAKilledWriterLeftIsNoCacheAndTheNextWriteRemovesIt) {
    // Nothing has been scanned yet, and an ofstream does not create folders.
    ASSERT_TRUE(QDir().mkpath(ActivityStore(data_.path()).folder()));
    // A process id beyond any the system gives: its writer is gone.
    const std::string left = cachePath() + ".999999999.0.part";
    std::ofstream(left) << "half a cache";
    // Shares the ending but not the cache's name, so it shows that the clean-up does not go by the
    // ending alone.
    const std::string unrelated =
        ActivityStore(data_.path()).folder().toStdString() + "/other.part";
    std::ofstream(unrelated) << "another's";
    QString problem;
    EXPECT_FALSE(ActivityStore(data_.path()).load(kIdentity, sizes(), problem));
    // Having no cache yet is the normal first run, not a problem to report.
    EXPECT_EQ(problem, "");
    auto map = std::make_shared<ActivityMap>(files().size());
    scan(map, cachedOptions());
    EXPECT_TRUE(cacheWhole());
    EXPECT_FALSE(fs::exists(left));
    EXPECT_TRUE(fs::exists(unrelated));
}

TEST_F(ActivityCacheTest, ForgettingTheSetRemovesItsActivity) {
    auto map = std::make_shared<ActivityMap>(files().size());
    scan(map, cachedOptions());
    ASSERT_TRUE(fs::exists(cachePath()));
    const ActivityStore store(data_.path());
    EXPECT_EQ(store.forget(kIdentity), "");
    EXPECT_FALSE(fs::exists(cachePath()));
    // Forgetting what is already gone counts as success.
    EXPECT_EQ(store.forget(kIdentity), "");
    // The identity becomes part of a path, so one that would lead out of the folder must be
    // refused, by save as well as by forget.
    EXPECT_NE(store.forget("../../etc/passwd"), "");
    EXPECT_NE(store.save("not an identity", map->copy(), sizes()), "");
}

TEST_F(ActivityCacheTest, ACacheOfOtherFilesIsNotTaken) {
    auto map = std::make_shared<ActivityMap>(files().size());
    scan(map, cachedOptions());
    std::vector<std::uint64_t> other = sizes();
    // One byte more in a single file is enough to make the cache another set's.
    other[2] += 1;
    QString problem;
    EXPECT_FALSE(ActivityStore(data_.path()).load(kIdentity, other, problem));
    EXPECT_NE(problem, "");
    // A list of another length must be refused too, not compared only as far as it goes.
    other.pop_back();
    EXPECT_FALSE(ActivityStore(data_.path()).load(kIdentity, other, problem));
    EXPECT_NE(problem, "");
}

} // namespace
