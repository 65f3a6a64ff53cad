// Our own files on disk: a replaced file keeps its permissions, a new one never takes a name an
// entry has, what is set aside or removed is the entry itself, and a read stops at its cap.
#include "WholeFile.h"

#include "QtPrinters.h"
#include "SpecialFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A failed ASSERT leaves this helper only, so the calling test goes on without the file. Opening
// with WriteOnly empties a file that is already there, and the bytes are flushed when file closes
// at the end of the function.
void Put(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The "(none)" tells a file that cannot be opened from one that is there and empty.
QByteArray Get(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
}

// System brings in links to nothing, FIFOs and devices, and Hidden brings in dot files, so a
// temporary file left behind would show up in the comparison.
QStringList Names(const QString& folder) {
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

WholeFile::NameFor Numbered(const QString& stem) {
    return [stem](int number) { return QString("%1-%2.txt").arg(stem).arg(number); };
}

} // namespace

TEST(WholeFile, AReplacedFileKeepsItsPermissions) {
    QTemporaryDir dir;
    const QString path = dir.filePath("state.json");
    Put(path, "old");
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
    // Read back rather than compared with the flags set above, as Qt also reports the current
    // user's flags beside the owner's.
    const QFile::Permissions before = QFile::permissions(path);
    const WholeFile::Result result = WholeFile::Replace(path, "new");
    ASSERT_TRUE(result.Written()) << result.reason.toStdString();
    EXPECT_EQ(result.path, path);
    EXPECT_EQ(Get(path), "new");
    EXPECT_EQ(QFile::permissions(path), before);
    EXPECT_FALSE(QFile::permissions(path) & QFile::ReadOther) << "not a new file's 0644";
    EXPECT_EQ(Names(dir.path()), QStringList{"state.json"});
}

TEST(WholeFile, ANewFileTakesTheFirstNameNoEntryHas) {
    QTemporaryDir dir;
    Put(dir.filePath("pic-1.txt"), "taken");
    // The link's target does not exist, so a check that follows links would take pic-2.txt for a
    // free name.
    ASSERT_EQ(MakeLink(dir.filePath("nowhere"), dir.filePath("pic-2.txt")), "");
    ASSERT_EQ(MakeFifo(dir.filePath("pic-3.txt")), "");
    // Numbers are tried from 1: a file, a link to nothing and a FIFO hold 1 to 3, which leaves 4.
    const WholeFile::Result result = WholeFile::WriteNew(dir.path(), Numbered("pic"), "mine");
    ASSERT_TRUE(result.Written()) << result.reason.toStdString();
    EXPECT_EQ(result.path, dir.filePath("pic-4.txt"));
    EXPECT_EQ(Get(result.path), "mine");
    EXPECT_EQ(Get(dir.filePath("pic-1.txt")), "taken");
    // Writing through the link at pic-2.txt would have created this file.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("nowhere")));
}

TEST(WholeFile, AFolderThatIsNotThereIsAReason) {
    QTemporaryDir dir;
    // Replace does not make the missing folder; it hands back the system's own text as the reason.
    const WholeFile::Result result = WholeFile::Replace(dir.filePath("none/state.json"), "x");
    EXPECT_EQ(result.outcome, WholeFile::Outcome::CannotWrite);
    EXPECT_EQ(result.reason, "No such file or directory");
}

TEST(WholeFile, MovingAsideAndRemovingActOnTheEntryItself) {
    QTemporaryDir dir;
    Put(dir.filePath("target.txt"), "kept");
    ASSERT_EQ(MakeLink(dir.filePath("target.txt"), dir.filePath("link")), "");
    const WholeFile::Result moved = WholeFile::MoveAside(dir.filePath("link"), Numbered("aside"));
    ASSERT_TRUE(moved.Written()) << moved.reason.toStdString();
    EXPECT_TRUE(QFileInfo(dir.filePath("aside-1.txt")).isSymLink());
    EXPECT_EQ(WholeFile::Remove(dir.filePath("aside-1.txt")), "");
    EXPECT_EQ(WholeFile::Remove(dir.filePath("aside-1.txt")), "") << "nothing there is no error";
    // Had the move or the removal followed the link, target.txt would be gone or renamed.
    EXPECT_EQ(Names(dir.path()), QStringList{"target.txt"});
    EXPECT_EQ(Get(dir.filePath("target.txt")), "kept");
}
