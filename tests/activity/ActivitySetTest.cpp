/*
 * Writes the set's files once for a suite, hands them out and runs scans of them. The files' paths
 * and their folder are kept in two variables local to this source, filled by SetUpTestSuite and
 * emptied by TearDownTestSuite, so files() and dir() are of use only between the two. scan makes a
 * blocking call of the scanner's finished callback by way of a promise.
 */
#include "ActivitySetTest.h"

#include <chrono>
#include <future>

namespace {

// Far longer than a scan of the set takes.
constexpr auto kNoHang = std::chrono::seconds(120);

std::unique_ptr<QTemporaryDir> set_dir;
std::vector<std::string> set_files;

} // namespace

const std::vector<std::vector<fixture::Motion>> ActivitySetTest::kTruth = {
    {}, {{20.0, 25.0}}, {{3.0, 6.5}, {50.0, 55.0}},
    {}, {{41.0, 47.0}}, {{10.0, 12.0}, {30.0, 31.5}},
};

void ActivitySetTest::SetUpTestSuite() {
    set_dir = std::make_unique<QTemporaryDir>();
    set_files.clear();
    for (std::size_t c = 0; c < kTruth.size(); ++c) {
        const std::string path =
            set_dir->filePath(QString("channel%1.wmv").arg(c + 1)).toStdString();
        ASSERT_EQ(fixture::writeMovingBlock(path, kTruth[c]), "");
        set_files.push_back(path);
    }
}

void ActivitySetTest::TearDownTestSuite() {
    set_files.clear();
    // Destroying the QTemporaryDir deletes the files with it.
    set_dir.reset();
}

const std::vector<std::string>& ActivitySetTest::files() {
    return set_files;
}

QTemporaryDir& ActivitySetTest::dir() {
    return *set_dir;
}

ActivityScanner::Options ActivitySetTest::options() {
    ActivityScanner::Options options;
    options.threads = 4;
    options.stretch_s = 15.0;
    return options;
}

ActivityScanner::Report ActivitySetTest::scan(const std::shared_ptr<ActivityMap>& map,
                                              const ActivityScanner::Options& options,
                                              ActivityScanner::Callbacks callbacks,
                                              std::vector<std::string> files) {
    std::promise<ActivityScanner::Report> done;
    auto report = done.get_future();
    // Replaces a finished callback set by the caller. It may run only once, as a second set_value
    // throws, and it refers to done, which is declared before the scanner and so outlives it.
    callbacks.finished = [&](const ActivityScanner::Report& r) { done.set_value(r); };
    ActivityScanner scanner(files.empty() ? set_files : std::move(files), map, options,
                            std::move(callbacks));
    EXPECT_EQ(report.wait_for(kNoHang), std::future_status::ready);
    return report.get();
}
