// The snapshot writer: pictures at their own resolution with a manifest that matches them, names
// that never replace a file, and a snapshot that is saved whole or leaves nothing behind, whether
// its folder cannot be made, a file cannot be written or the disk fills up.
#include "SnapshotWriter.h"

#include "NativeName.h"
#include "QtPrinters.h"
#include "ScratchDisk.h"
#include "SnapshotNames.h"
#include "SpecialFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <atomic>
#include <cstdio>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

// A picture no encoder shrinks much, different for every seed.
QImage Noise(QSize size, quint32 seed) {
    QImage image(size, QImage::Format_RGB32);
    // The seed fixes the whole sequence, so the same size and seed give the same pixels on every
    // call, and two calls of ThreeChannels() build equal pictures.
    QRandomGenerator random(seed);
    for (int y = 0; y < image.height(); ++y) {
        // A pixel of Format_RGB32 is one 32-bit word, so a row can be filled as quint32. The top
        // byte is set to 0xFF, as the format wants it, and only the lower 24 bits are random.
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = 0xFF000000u | (random.generate() & 0xFFFFFFu);
    }
    return image;
}

// Saving this makes five files: the three channels in this order, then the grid, then the
// manifest. Tests index their expected names in that order, so a channel added or moved here
// changes them all.
Snapshot ThreeChannels() {
    Snapshot snapshot;
    // The colon may not stand in a saved name and the ending is dropped, so the folder and the
    // start of each file name become "Night shift- 2024".
    snapshot.set_file = "/evidence/sets/Night shift: 2024.zip";
    snapshot.time_s = 723.04;
    // The names cover a plain one, one with a slash and a reserved device name. A frame of -1
    // stands for unknown: the file name then has no "_f" part and the manifest holds null. Only
    // the second picture gives a rotation.
    snapshot.channels = {
        {Noise({352, 288}, 1), "cam1", "/tmp/viewer-1/cam1.wmv", 723.04, 18076},
        {Noise({144, 176}, 2), "gate/north", "/tmp/viewer-1/gate-north.mp4", 723.0, 18075, 90},
        {Noise({640, 360}, 3), "CON", "/tmp/viewer-1/CON.wmv", 723.08, -1}};
    snapshot.grid = Noise({800, 300}, 4);
    return snapshot;
}

// Every file under folder, as paths relative to it, sorted; hidden ones included.
QStringList FilesUnder(const QString& folder) {
    QStringList files;
    // Folders are listed as well as files, so an empty folder left behind shows up too; hidden
    // entries would reveal a temporary file whose name starts with a dot.
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(folder).relativeFilePath(it.next()));
    // QDirIterator promises no order, so the list is sorted before it is compared. A test that
    // expects several entries must give them sorted as well.
    files.sort();
    return files;
}

QByteArray ReadAll(const QString& path) {
    // A file that cannot be opened reads as empty bytes, so a missing file shows up in the
    // caller's comparison of contents or hashes.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class SnapshotWriterTest : public testing::Test {
protected:
    // Each test gets a fixture of its own, hence a new empty folder that is removed with its
    // contents afterwards. The checks that nothing is left rely on it starting empty.
    QTemporaryDir root_;
};

} // namespace

// One save is checked from four sides: the returned paths, the tree on disk, the pixels read back
// and the manifest. The lists names, images and entries share one order, channels first and the
// grid last, so an index means the same picture in each.
TEST_F(SnapshotWriterTest, SavesEachChannelAndTheGridWithAManifestThatMatchesThem) {
    const Snapshot snapshot = ThreeChannels();
    const SnapshotWriter::Result result = SnapshotWriter(root_.path()).Save(snapshot);
    ASSERT_TRUE(result.error.isEmpty()) << result.error.toStdString();
    EXPECT_EQ(result.folder, root_.path() + "/Tessarline/Night shift- 2024");
    const QString set = "Night shift- 2024";
    // A reserved device name is made safe wherever it stands: one rule for folders and files.
    const QStringList names = {set + "_cam1_00h12m03s040_f018076.png",
                               set + "_gate-north_00h12m03s000_f018075.png",
                               set + "_CON__00h12m03s080.png", set + "_grid_00h12m03s040.png"};
    // The loop below indexes result.pictures by the length of names, so a differing count has to
    // stop the test here.
    ASSERT_EQ(result.pictures.size(), names.size());
    for (qsizetype i = 0; i < names.size(); ++i)
        EXPECT_EQ(result.pictures[i], result.folder + "/" + names[i]);
    EXPECT_EQ(result.manifest, result.folder + "/" + set + "_snapshot_00h12m03s040.json");
    QStringList expected_files;
    for (const QString& name : names + QStringList{QFileInfo(result.manifest).fileName()})
        expected_files.append("Tessarline/" + set + "/" + name);
    // FilesUnder lists folders too, so both levels belong to the expected tree.
    expected_files += {"Tessarline", "Tessarline/" + set};
    expected_files.sort();
    EXPECT_EQ(FilesUnder(root_.path()), expected_files) << "no temporary file is left";

    // Each picture is the decoded one, pixel for pixel, at its own resolution.
    std::vector<QImage> images;
    for (const SnapshotPicture& picture : snapshot.channels)
        images.push_back(picture.image);
    images.push_back(snapshot.grid);
    for (std::size_t i = 0; i < images.size(); ++i) {
        const QImage saved(result.pictures[static_cast<qsizetype>(i)]);
        EXPECT_EQ(saved.size(), images[i].size()) << i;
        // QImage counts images of different formats as unequal, and a loaded PNG need not come
        // back as RGB32, so it is converted before the comparison.
        EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32), images[i]) << i;
    }

    const QJsonObject manifest = QJsonDocument::fromJson(ReadAll(result.manifest)).object();
    EXPECT_EQ(manifest["set_file"].toString(), snapshot.set_file);
    EXPECT_DOUBLE_EQ(manifest["time_s"].toDouble(), 723.04);
    // 723.04 s is 12 × 60 + 3.04 s, hence 0:12:03.040 here and 00h12m03s040 in the file names.
    EXPECT_EQ(manifest["time"].toString(), "0:12:03.040");
    const QJsonArray entries = manifest["pictures"].toArray();
    ASSERT_EQ(entries.size(), 4);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QJsonObject entry = entries[i].toObject();
        // The hash is taken over the file as it lies on disk, so the manifest has to describe the
        // bytes really written and not just the pixels.
        const QByteArray bytes = ReadAll(result.pictures[i]);
        EXPECT_EQ(entry["file"].toString(), names[i]);
        EXPECT_EQ(entry["sha256"].toString(),
                  QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
        EXPECT_EQ(entry["width"].toInt(), images[static_cast<std::size_t>(i)].width());
        EXPECT_EQ(entry["height"].toInt(), images[static_cast<std::size_t>(i)].height());
        // The grid comes last and belongs to no channel: it carries the snapshot's own time. The
        // continue also keeps index 3 away from snapshot.channels, which has only three elements.
        if (i == 3) {
            EXPECT_EQ(entry["kind"].toString(), "grid");
            EXPECT_DOUBLE_EQ(entry["time_s"].toDouble(), snapshot.time_s);
            continue;
        }
        const SnapshotPicture& picture = snapshot.channels[static_cast<std::size_t>(i)];
        EXPECT_EQ(entry["kind"].toString(), "channel");
        EXPECT_EQ(entry["channel"].toString(), picture.channel);
        EXPECT_EQ(entry["source_file"].toString(), picture.source_file);
        EXPECT_DOUBLE_EQ(entry["time_s"].toDouble(), picture.time_s);
        EXPECT_EQ(entry["time"].toString(),
                  QStringList({"0:12:03.040", "0:12:03.000", "0:12:03.080"})[i]);
        // isNull is false for a key that is absent, so an unknown frame has to be written as an
        // explicit null.
        if (picture.frame < 0)
            EXPECT_TRUE(entry["frame"].isNull());
        else
            EXPECT_EQ(entry["frame"].toInteger(), picture.frame);
        // toInt gives 0 for an absent key, so for unrotated pictures this check would pass without
        // any entry; the next one asks for the key itself.
        EXPECT_EQ(entry["rotation_deg"].toInt(), picture.rotation_deg);
        EXPECT_TRUE(entry.contains("rotation_deg")) << "also when none was applied";
    }
}

TEST_F(SnapshotWriterTest, TheSameInstantTwiceGetsNumberedNamesAndReplacesNothing) {
    const SnapshotWriter writer(root_.path());
    const SnapshotWriter::Result first = writer.Save(ThreeChannels());
    ASSERT_TRUE(first.error.isEmpty()) << first.error.toStdString();
    // The contents are read before the second save, as afterwards there would be nothing left to
    // tell whether a file had been replaced.
    std::vector<QByteArray> first_bytes;
    for (const QString& path : first.pictures + QStringList{first.manifest})
        first_bytes.push_back(ReadAll(path));

    // Times and names stay the same, so each name collides, while the mirrored channel pictures
    // give other bytes: one written over the first snapshot would change what was read above. The
    // grid is left as it was.
    Snapshot again = ThreeChannels();
    for (SnapshotPicture& picture : again.channels)
        picture.image = picture.image.mirrored();
    const SnapshotWriter::Result second = writer.Save(again);
    ASSERT_TRUE(second.error.isEmpty()) << second.error.toStdString();
    const QStringList all_first = first.pictures + QStringList{first.manifest};
    const QStringList all_second = second.pictures + QStringList{second.manifest};
    ASSERT_EQ(all_second.size(), all_first.size());
    for (qsizetype i = 0; i < all_first.size(); ++i) {
        // Each file of the second snapshot, the manifest included, takes the number 2 in its name,
        // next to the unnumbered one of the first.
        EXPECT_EQ(all_second[i], SnapshotNames::Numbered(all_first[i], 2));
        EXPECT_EQ(ReadAll(all_first[i]), first_bytes[static_cast<std::size_t>(i)])
            << all_first[i].toStdString();
    }
    // The manifest has to list the numbered name that was really used; the plain name would lead
    // to the first snapshot's picture.
    const QJsonArray entries =
        QJsonDocument::fromJson(ReadAll(second.manifest)).object()["pictures"].toArray();
    EXPECT_EQ(entries[0].toObject()["file"].toString(), QFileInfo(second.pictures[0]).fileName());
}

TEST_F(SnapshotWriterTest, ASnapshotWithoutAPictureToSaveWritesNothing) {
    Snapshot empty = ThreeChannels();
    empty.channels.clear();
    empty.grid = QImage();
    // Only the middle channel lacks its picture. The other two and the grid could be saved, yet
    // the whole snapshot is refused.
    Snapshot null_picture = ThreeChannels();
    null_picture.channels[1].image = QImage();
    const std::pair<Snapshot, QString> cases[] = {
        {empty, "Nothing to save: no cell shows a picture"},
        {null_picture,
         "Could not make a PNG picture of Night shift- 2024_gate-north_00h12m03s000_f018075.png"}};
    for (const auto& [snapshot, message] : cases) {
        const SnapshotWriter::Result result = SnapshotWriter(root_.path()).Save(snapshot);
        EXPECT_EQ(result.error, message);
        // Not even the Tessarline folder may remain. Both cases share one root, so a leftover of
        // the first would fail the second as well.
        EXPECT_EQ(FilesUnder(root_.path()), QStringList());
    }
}

TEST_F(SnapshotWriterTest, AFileWhereItsFolderShouldBeFailsAndLeavesNothing) {
    // Root ignores permission bits, so the folder is made impossible by a file in its way.
    QFile blocker(root_.filePath("Tessarline"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const SnapshotWriter::Result result = SnapshotWriter(root_.path()).Save(ThreeChannels());
    // result.folder is filled in on failure too, since the message names the place that refused
    // the files.
    EXPECT_EQ(result.error, "Cannot write to " + QDir::toNativeSeparators(result.folder));
    EXPECT_TRUE(result.pictures.isEmpty());
    EXPECT_TRUE(result.manifest.isEmpty());
    EXPECT_EQ(FilesUnder(root_.path()), QStringList{"Tessarline"});
}

TEST_F(SnapshotWriterTest, AFailingFileUndoesTheWholeSnapshot) {
    // Case 2 fails the third call, with other pictures possibly on disk already; case 4 fails the
    // manifest, when all four pictures are there to be removed. The two outcomes have to lead to
    // different messages.
    const struct {
        int failing_file; // counted from 0 as written; the manifest comes last, as the fifth
        SnapshotFile::Outcome outcome;
        const char* message;
    } cases[] = {
        {0, SnapshotFile::Outcome::CannotWrite, "Cannot write to %1"},
        {2, SnapshotFile::Outcome::NoSpace, "Not enough space to save the snapshot in %1"},
        {4, SnapshotFile::Outcome::NoSpace, "Not enough space to save the snapshot in %1"},
        {4, SnapshotFile::Outcome::CannotWrite, "Cannot write to %1"},
    };
    for (const auto& c : cases) {
        std::atomic<int> calls{0}; // pictures are written from several threads at once
        const SnapshotWriter writer(
            root_.path(), [&](const QString& folder, const QString& name, const QByteArray& bytes) {
                // The old value of calls is compared, so each call has a number of its own and
                // just one of them fails. Which picture gets which number may vary between runs,
                // because the threads race for it.
                if (calls++ == c.failing_file)
                    return SnapshotFile::Result{c.outcome, {}, "injected"};
                // The other calls write real files, which gives the writer something to undo.
                return SnapshotFile::Write(folder, name, bytes);
            });
        const SnapshotWriter::Result result = writer.Save(ThreeChannels());
        // Shows that the chosen call was reached, so the failure came from the injected outcome.
        EXPECT_GT(calls, c.failing_file);
        EXPECT_EQ(result.error, QString(c.message).arg(QDir::toNativeSeparators(result.folder)));
        EXPECT_TRUE(result.pictures.isEmpty());
        EXPECT_EQ(FilesUnder(root_.path()), QStringList()) << "file " << c.failing_file;
    }
}

// The third picture alone has 640 × 360 × 3 = 691,200 bytes of random colour, which PNG hardly
// shrinks, while the disk holds 400 × 1024 = 409,600. The save therefore runs out of space
// whatever the order of writing.
TEST_F(SnapshotWriterTest, AFullFileSystemLeavesNothing) {
    // Room for about one noisy picture of the three.
    const ScratchDisk disk("size=400k", 0);
    // Mounting needs rights that a test run often lacks, so the test is skipped then and does not
    // fail.
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here (" << disk.error()
                     << "); AFailingFileUndoesTheWholeSnapshot covers the undoing";
    const SnapshotWriter::Result result = SnapshotWriter(disk.path()).Save(ThreeChannels());
    EXPECT_EQ(result.error, "Not enough space to save the snapshot in " +
                                QDir::toNativeSeparators(result.folder));
    EXPECT_TRUE(result.pictures.isEmpty());
    EXPECT_EQ(FilesUnder(disk.path()), QStringList());
}

TEST_F(SnapshotWriterTest, AReadOnlyFileSystemLeavesNothing) {
    // A read-only mount refuses writes even from root, which permission bits would not do.
    const ScratchDisk disk("size=1m", MS_RDONLY);
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here (" << disk.error()
                     << "); AFileWhereItsFolderShouldBeFailsAndLeavesNothing covers the refusal";
    const SnapshotWriter::Result result = SnapshotWriter(disk.path()).Save(ThreeChannels());
    EXPECT_EQ(result.error, "Cannot write to " + QDir::toNativeSeparators(result.folder));
    EXPECT_EQ(FilesUnder(disk.path()), QStringList());
}

TEST_F(SnapshotWriterTest, LinksAtTheNamesAreNeverWrittenThrough) {
    const QString outside = root_.filePath("outside");
    ASSERT_TRUE(QDir().mkpath(outside));
    const QString pictures = root_.filePath("pictures");
    const SnapshotWriter writer(pictures);
    const Snapshot snapshot = ThreeChannels();
    // FolderFor tells where the snapshot will go before anything is saved, so the links can be put
    // there in advance.
    const QString folder = writer.FolderFor(snapshot.set_file);
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString set = "Night shift- 2024";
    const QStringList names = {set + "_cam1_00h12m03s040_f018076.png",
                               set + "_gate-north_00h12m03s000_f018075.png",
                               set + "_CON__00h12m03s080.png", set + "_grid_00h12m03s040.png",
                               set + "_snapshot_00h12m03s040.json"};
    // Links that point nowhere yet: a file written through one would appear outside.
    for (const QString& name : names)
        ASSERT_EQ(MakeLink(outside + "/" + name, folder + "/" + name), "");

    const SnapshotWriter::Result result = writer.Save(snapshot);

    ASSERT_EQ(result.error, "");
    EXPECT_EQ(FilesUnder(outside), QStringList());
    ASSERT_EQ(result.pictures.size(), names.size() - 1);
    // names holds the manifest as its last entry, so the loop covers the pictures and the manifest
    // is compared after it. A link without a target still counts as a taken name, hence the number
    // 2.
    for (qsizetype i = 0; i < result.pictures.size(); ++i)
        EXPECT_EQ(result.pictures[i], folder + "/" + SnapshotNames::Numbered(names[i], 2));
    EXPECT_EQ(result.manifest, folder + "/" + SnapshotNames::Numbered(names.back(), 2));
    // isSymLink looks at the link itself, so this also shows that none was replaced by a regular
    // file.
    for (const QString& name : names)
        EXPECT_TRUE(QFileInfo(folder + "/" + name).isSymLink()) << name.toStdString();
}

TEST_F(SnapshotWriterTest, TheManifestNamesASetWhoseNameIsNoUtf8Exactly) {
    // "Nacht\xfc 7.zip" as Latin-1 wrote it: 0xfc alone is no UTF-8.
    const QByteArray folder = QFile::encodeName(root_.filePath("sets"));
    // The names are put together as bytes, since the lone 0xfc must reach the file system
    // unchanged. A hex escape swallows every hex digit after it; here the space ends it, and in
    // the next name the dot does.
    const QByteArray set_bytes = folder + "/Nacht\xfc 7.zip";
    const QByteArray source_bytes = folder + "/cam\xe9.wmv";
    ASSERT_TRUE(QDir().mkpath(root_.filePath("sets")));
    for (const QByteArray& bytes : {set_bytes, source_bytes}) {
        // fopen takes the bytes as they are. The files have to exist because the name read back
        // from the manifest is looked up on disk below.
        std::FILE* file = std::fopen(bytes.constData(), "w");
        ASSERT_NE(file, nullptr);
        std::fclose(file);
    }
    Snapshot snapshot = ThreeChannels();
    snapshot.set_file = NativeName::Decode(set_bytes);
    snapshot.channels[0].source_file = NativeName::Decode(source_bytes);

    const SnapshotWriter::Result result = SnapshotWriter(root_.filePath("pictures")).Save(snapshot);

    ASSERT_EQ(result.error, "");
    const QJsonObject manifest = QJsonDocument::fromJson(ReadAll(result.manifest)).object();
    // The doubled backslash makes this the visible text \xfc, four characters in place of the one
    // byte. That form is for reading; the hex entry beside it gives the exact bytes back.
    const QString shown = root_.filePath("sets") + "/Nacht\\xfc 7.zip";
    EXPECT_EQ(manifest["set_file"].toString(), shown);
    const QByteArray named = QByteArray::fromHex(manifest["set_file_hex"].toString().toLatin1());
    EXPECT_EQ(named, set_bytes);
    EXPECT_EQ(::access(named.constData(), F_OK), 0) << "names the set's real file";
    const QJsonObject first = manifest["pictures"].toArray()[0].toObject();
    EXPECT_EQ(first["source_file"].toString(), root_.filePath("sets") + "/cam\\xe9.wmv");
    EXPECT_EQ(QByteArray::fromHex(first["source_file_hex"].toString().toLatin1()), source_bytes);
    // A name that is UTF-8 stands as it is, with no bytes beside it.
    const QJsonObject second = manifest["pictures"].toArray()[1].toObject();
    EXPECT_EQ(second["source_file"].toString(), snapshot.channels[1].source_file);
    EXPECT_FALSE(second.contains("source_file_hex"));
    // In the folder's name the undecodable byte becomes the replacement character U+FFFD, and
    // ".zip" is dropped as usual.
    EXPECT_EQ(QFileInfo(result.folder).fileName(), QString::fromUtf8("Nacht\uFFFD 7"));
}

TEST_F(SnapshotWriterTest, NeverWritesBesideTheSetsOwnFile) {
    ASSERT_TRUE(QDir(root_.path()).mkpath("Tessarline/case 7"));
    // The set "case 7.zip" would get the snapshot folder Tessarline/case 7, which is the very
    // folder it lies in.
    const QString set_file = root_.filePath("Tessarline/case 7/case 7.zip");
    QFile set(set_file);
    ASSERT_TRUE(set.open(QIODevice::WriteOnly));
    set.close();
    Snapshot snapshot = ThreeChannels();
    snapshot.set_file = set_file;
    const SnapshotWriter::Result result = SnapshotWriter(root_.path()).Save(snapshot);
    // Only the start of the message is fixed; more may follow the path.
    EXPECT_TRUE(result.error.startsWith("Cannot write to " +
                                        QDir::toNativeSeparators(QFileInfo(set_file).path())))
        << result.error.toStdString();
    EXPECT_EQ(FilesUnder(root_.path()),
              QStringList({"Tessarline", "Tessarline/case 7", "Tessarline/case 7/case 7.zip"}));
}

// A set opened as a folder of recordings is that folder: nothing is added to it either.
TEST_F(SnapshotWriterTest, NeverWritesIntoTheSetsOwnFolder) {
    ASSERT_TRUE(QDir(root_.path()).mkpath("Tessarline/card 7"));
    QFile recording(root_.filePath("Tessarline/card 7/cam1.mp4"));
    ASSERT_TRUE(recording.open(QIODevice::WriteOnly));
    recording.close();
    Snapshot snapshot = ThreeChannels();
    // The set is the folder itself, and "card 7" has no ending to drop, so its snapshot folder
    // would be the same path. Here the message names set_file, not the folder above it.
    snapshot.set_file = root_.filePath("Tessarline/card 7");
    const SnapshotWriter::Result result = SnapshotWriter(root_.path()).Save(snapshot);
    EXPECT_TRUE(
        result.error.startsWith("Cannot write to " + QDir::toNativeSeparators(snapshot.set_file)))
        << result.error.toStdString();
    EXPECT_EQ(FilesUnder(root_.path()),
              QStringList({"Tessarline", "Tessarline/card 7", "Tessarline/card 7/cam1.mp4"}));
}

TEST(SnapshotWriter, PicturesGoToTheDesktopsPicturesFolder) {
    QTemporaryDir home;
    const QByteArray old_home = qgetenv("HOME");
    const QByteArray old_config = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    // The setting is looked up in the configuration folder, so a value from the user's session
    // would lead past the temporary home.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(".config")));
    // Asked before user-dirs.dirs exists, which gives the fallback: Pictures in the home folder.
    const QString without_setting = SnapshotWriter::PicturesFolder();
    QDir(home.path()).mkpath(".config");
    QFile dirs(home.filePath(".config/user-dirs.dirs"));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    // Closing flushes the buffered text, without which the next question could meet an empty file.
    dirs.close();
    const QString with_setting = SnapshotWriter::PicturesFolder();
    // The environment belongs to the whole process, so the old values return once both answers are
    // taken; the checks below need only those answers.
    qputenv("HOME", old_home);
    qputenv("XDG_CONFIG_HOME", old_config);

    EXPECT_EQ(without_setting, home.filePath("Pictures"));
    EXPECT_EQ(with_setting, home.filePath("Bilder"));
    EXPECT_EQ(SnapshotWriter(with_setting).FolderFor("/sets/Night shift: 2024.zip"),
              home.filePath("Bilder/Tessarline/Night shift- 2024"));
}
