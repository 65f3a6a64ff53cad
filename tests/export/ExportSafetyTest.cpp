// What an export of several channels writes and what it never leaves: names valid everywhere,
// channels without a picture in the range said so, progress that only grows, a taken folder
// never replaced, and nothing at all after a cancel, a shortage found first or a disk that fills.
#include "ExportJob.h"
#include "ExportTestFiles.h"
#include "ScratchDisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <mutex>
#include <unistd.h>

using namespace exporttest;

namespace {

// Each test gets a fresh temporary folder holding two recordings and a small set file. A failed
// ASSERT in SetUp keeps the test's body from running, so the bodies can use both paths without
// checking them again.
class ExportSafety : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(QDir().mkpath(dir_.filePath("set")));
        // Six seconds are enough for both "cam" channels to cover the whole range of Request:
        // started at 0.0 and 0.4 they last until 6.0 and 6.4 on the grid's clock, well past the
        // out point at 3.0.
        wmv_ = MakeRecording(dir_.filePath("set"), Kind::Wmv, 6.0);
        mkv_ = MakeRecording(dir_.filePath("set"), Kind::Mkv, 6.0);
        ASSERT_FALSE(wmv_.empty());
        ASSERT_FALSE(mkv_.empty());
        // The file is closed by its destructor when SetUp returns, which flushes the bytes, so a
        // test that hashes it later reads the whole text.
        QFile set(dir_.filePath("set/set.zip"));
        ASSERT_TRUE(set.open(QIODevice::WriteOnly));
        set.write("a set's own file: only hashed");
    }

    // Three channels, the last of which starts after the range, two of one name.
    ExportRequest Request(const QString& folder) const {
        // With the range at 1.0 to 3.0, the channel at 0.4 is wanted from 0.6 to 2.6 of its own
        // time, while the one at 4.0 has its first picture a second after the out point. Two
        // channels read the same WMV file, which tells them apart by start and not by content.
        return RequestOf({ChannelOf(wmv_, "cam", 0.0), ChannelOf(mkv_, "cam", 0.4),
                          ChannelOf(wmv_, "gate: north?", 4.0)},
                         dir_.filePath("set/set.zip"), 1.0, 3.0, folder);
    }

    QTemporaryDir dir_;
    std::string wmv_;
    std::string mkv_;
};

TEST_F(ExportSafety, WritesEveryChannelUnderNamesValidEverywhere) {
    std::vector<double> fractions;
    // The lock lets the callback be called from more than one thread; after run() has returned the
    // vector is read without it.
    std::mutex mutex;
    ExportJob job(Request(dir_.filePath("out/range")));
    const ExportResult result = job.run([&](double fraction) {
        const std::lock_guard lock(mutex);
        fractions.push_back(fraction);
    });
    ASSERT_EQ(result.outcome, ExportOutcome::Written) << result.message.toStdString();
    ASSERT_FALSE(fractions.empty());
    // Equal neighbours pass: 0.2, 0.2, 0.5 counts as growing, 0.5, 0.2 does not. The check for an
    // empty list has to come first, as back() on an empty vector is undefined.
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
    EXPECT_DOUBLE_EQ(fractions.back(), 1.0);

    const QJsonObject manifest = ReadManifest(result.folder);
    EXPECT_EQ(manifest["set_sha256"].toString(), Sha256Of(dir_.filePath("set/set.zip")));
    const QJsonArray channels = manifest["channels"].toArray();
    ASSERT_EQ(channels.size(), 3);
    EXPECT_EQ(channels[2].toObject()["note"].toString(), "no picture in the range");
    EXPECT_TRUE(channels[2].toObject()["files"].toArray().isEmpty());

    QStringList expected{"manifest.json", "manifest.txt"};
    // Matches a character that Windows refuses in a file name, a control character, or a space or
    // dot at the very end: "a:b" and "cam." are both caught, "cam.1" is not.
    const QRegularExpression invalid(R"([:*?"<>|\\/\x00-\x1f]|[ .]$)");
    // Stops before the third channel, whose list of files was just found empty. A further file in
    // either of the first two lists would not be added to expected and would show up as a
    // difference from the folder.
    for (int i = 0; i < 2; ++i) {
        const QJsonObject file = channels[i].toObject()["files"].toArray()[0].toObject();
        const QString name = file["file"].toString();
        EXPECT_FALSE(invalid.match(name).hasMatch()) << name.toStdString();
        EXPECT_EQ(file["sha256"].toString(), Sha256Of(result.folder + '/' + name));
        expected << name;
    }
    // The folder's listing and the manifest's order of channels need not agree, so both lists are
    // sorted before they are compared. Two channels sharing one file name would give four expected
    // entries against three on disk, and fail here.
    expected.sort();
    QStringList written = EntriesOf(result.folder);
    written.sort();
    EXPECT_EQ(written, expected);
    // Two recordings and the two manifests.
    EXPECT_EQ(result.files.size(), 4u);
    // Two channels of one name keep both their files; the text manifest checks them.
    EXPECT_NE(expected[0], expected[1]);
    // The lines looked for are the digest, two spaces and the name, the form that sha256sum -c
    // reads.
    const QString text = QString::fromUtf8(ReadAll(result.folder + "/manifest.txt"));
    for (int i = 0; i < 2; ++i) {
        const QJsonObject file = channels[i].toObject()["files"].toArray()[0].toObject();
        EXPECT_TRUE(text.contains(file["sha256"].toString() + "  " + file["file"].toString()));
    }
    // Nothing beside the folder: the hidden one it was written in took its name.
    EXPECT_EQ(EntriesOf(dir_.filePath("out")), QStringList{"range"});
}

// The wanted folder exists with a file in it before the job runs. The export must still succeed,
// under the name with _2 added, and the listing of the first folder must show no entry of the
// export.
TEST_F(ExportSafety, ATakenFolderIsNeverReplaced) {
    ASSERT_TRUE(QDir().mkpath(dir_.filePath("out/range")));
    QFile mine(dir_.filePath("out/range/mine.txt"));
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.write("kept");
    mine.close();
    ExportJob job(Request(dir_.filePath("out/range")));
    const ExportResult result = job.run();
    ASSERT_EQ(result.outcome, ExportOutcome::Written) << result.message.toStdString();
    EXPECT_EQ(result.folder, dir_.filePath("out/range_2"));
    EXPECT_EQ(EntriesOf(dir_.filePath("out/range")), QStringList{"mine.txt"});
}

TEST_F(ExportSafety, ACancelLeavesNothing) {
    ExportJob job(Request(dir_.filePath("out/range")));
    // The cancel comes from inside the progress callback, so it reaches the job while run() is
    // under way and not before it.
    const ExportResult result = job.run([&](double) { job.cancel(); });
    EXPECT_EQ(result.outcome, ExportOutcome::Cancelled);
    // EntriesOf lists hidden entries too, so a working folder left behind would be seen. The check
    // holds whether "out" was never made or is there and empty.
    EXPECT_TRUE(EntriesOf(dir_.filePath("out")).isEmpty());
}

TEST_F(ExportSafety, AFolderLeftByAViewerThatCrashedIsRemoved) {
    // A process id that no process has now.
    pid_t gone = 4194303;
    // Signal 0 delivers nothing and only asks whether the process exists. Only ESRCH means there
    // is none: a refusal such as EPERM comes from a living process of another user, so the search
    // goes on. errno is read only after kill has failed, and the bound keeps the loop from
    // reaching 0, which would address a process group.
    while (gone > 1 && (::kill(gone, 0) == 0 || errno != ESRCH))
        --gone;
    const QString stale =
        dir_.filePath(QString("out/.tessarline-export-%1-0123456789abcdef.part").arg(gone));
    // Differs from the stale name in the process id alone, and that id is this test's own, so
    // whether the process is alive is what decides between the two folders.
    const QString running =
        dir_.filePath(QString("out/.tessarline-export-%1-0123456789abcdef.part").arg(::getpid()));
    ASSERT_TRUE(QDir().mkpath(stale));
    ASSERT_TRUE(QDir().mkpath(running));
    ExportJob job(Request(dir_.filePath("out/range")));
    ASSERT_EQ(job.run().outcome, ExportOutcome::Written);
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_TRUE(QFileInfo::exists(running));
}

TEST_F(ExportSafety, AShortageFoundFirstIsSaidWithTheFigures) {
    ScratchDisk disk("size=1m");
    // Mounting needs rights that a build machine may not give, so the test is skipped there and
    // not failed.
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here";
    ExportJob job(Request(disk.path() + "/out/range"));
    const ExportResult result = job.run();
    EXPECT_EQ(result.outcome, ExportOutcome::NoSpace);
    // The pattern is anchored at both ends, so the whole message is checked. The needed figure is
    // left open as any number, while the free one must be the 1 MB the disk was mounted with.
    EXPECT_TRUE(
        QRegularExpression(R"(^Not enough space to export evidence: \d+ MB needed, 1 MB free$)")
            .match(result.message)
            .hasMatch())
        << result.message.toStdString();
    // Looks at the root of the disk: not even the parent folder "out" may have been made when the
    // shortage is found first.
    EXPECT_TRUE(EntriesOf(disk.path()).isEmpty());
}

TEST_F(ExportSafety, ADiskThatFillsWhileWritingLeavesNothing) {
    ScratchDisk disk("size=16m");
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here";
    // Another program fills the disk as soon as the export has started.
    std::once_flag fill;
    // Writes blocks of 64 KiB until one is refused. The flush after each block hands it to the
    // file system, so a full disk shows at once. The filler is closed on return but not deleted,
    // so it goes on holding the space.
    const auto fill_disk = [&] {
        QFile filler(disk.path() + "/filler");
        if (!filler.open(QIODevice::WriteOnly))
            return;
        const QByteArray block(64 * 1024, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    };
    ExportJob job(Request(disk.path() + "/out/range"));
    // Progress is reported repeatedly but the disk is filled once. Should a second thread report
    // meanwhile, call_once makes it wait until the filling is over.
    const ExportResult result = job.run([&](double) { std::call_once(fill, fill_disk); });
    EXPECT_EQ(result.outcome, ExportOutcome::NoSpace) << result.message.toStdString();
    EXPECT_TRUE(result.message.startsWith("Not enough space to export evidence: "))
        << result.message.toStdString();
    EXPECT_EQ(EntriesOf(disk.path() + "/out"), QStringList{});
    // Here "out" remains, but empty, since the writing had already begun when the space ran out.
    EXPECT_EQ(EntriesOf(disk.path()), (QStringList{"filler", "out"}));
}

} // namespace
