// The store of remembered states in the data folder: one file per set, replaced whole or not at
// all, and never anything written beside the set itself.
#include "SetStateStore.h"

#include "QtPrinters.h"
#include "ScratchDisk.h"
#include "SetIdentity.h"
#include "SetStateSamples.h"
#include "SpecialFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>

namespace {

// Makes a folder unwritable for the object's life: by its permissions, or, for root (whom they
// do not stop), by a read-only bind mount of it over itself. mounted() tells whether it worked.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString& path) : path_(path) {
        // Taking away the write permission is enough for an ordinary user; the probe that follows
        // finds out whether it was, since root can write regardless.
        QFile::setPermissions(path_, QFile::ReadOwner | QFile::ExeOwner);
        if (!Writable())
            return;
        const QByteArray native = QFile::encodeName(path_);
        // The bind comes first, so that the remount below changes the flags of this one mount
        // point and not of the whole file system the folder lies on. Linux takes the read-only
        // flag for a bind mount in such a second call.
        if (::mount(native.constData(), native.constData(), nullptr, MS_BIND, nullptr) != 0)
            return;
        // Set before the remount, whose result is not looked at: even if that fails, the bind is
        // there and the destructor has to undo it. Callers ask Writable() for the outcome.
        mounted_ = true;
        ::mount(nullptr, native.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr);
    }
    // The mount goes before the permissions come back, because they can't be changed through a
    // read-only mount. Both must be undone for the temporary folder around it to be removable.
    ~ReadOnlyFolder() {
        if (mounted_)
            ::umount2(QFile::encodeName(path_).constData(), MNT_DETACH);
        QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // A copy would unmount and restore the same folder a second time.
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    // Tries a real write instead of reading the permission bits, which say nothing about root or a
    // mount. The probe must be removed again, since NamesIn also lists hidden files and the tests
    // compare exact listings.
    bool Writable() const {
        QFile probe(QDir(path_).filePath(".probe"));
        if (!probe.open(QIODevice::WriteOnly))
            return false;
        probe.remove();
        return true;
    }

private:
    QString path_;
    bool mounted_ = false;
};

QByteArray Sha256Of(const QString& path) {
    return QCryptographicHash::hash(ReadBytes(path), QCryptographicHash::Sha256);
}

// 32 hexadecimal digits in lower case, the form the store takes as an identity.
const QString kIdentity = "00112233445566778899aabbccddeeff";

class SetStateStoreTest : public testing::Test {
protected:
    // A folder inside dir_ that is not made here, so a test can also see whether the store created
    // anything at all.
    QString data() const { return dir_.filePath("data"); }

    QTemporaryDir dir_;
};

} // namespace

TEST_F(SetStateStoreTest, SavedStatesLoadBackByIdentity) {
    const SetStateStore store(data());
    // Before any save the answer is no state, which is not the same as a state with nothing in it.
    EXPECT_EQ(store.Load(kIdentity), std::nullopt);
    // All samples go under one identity, so each load also shows that nothing of the sample before
    // lingers: "marks" must come back without the cameras shifted in "offsets".
    for (const auto& [label, state] : SampleStates()) {
        ASSERT_EQ(store.Save(kIdentity, state), "") << label;
        EXPECT_EQ(store.Load(kIdentity), state) << label;
        // A store made afresh has seen no save, so this state can only come from the file.
        EXPECT_EQ(SetStateStore(data()).Load(kIdentity), state) << label;
    }
    EXPECT_EQ(store.PathFor(kIdentity), data() + "/sets/" + kIdentity + ".json");
    EXPECT_EQ(NamesIn(store.Folder()), QStringList{kIdentity + ".json"});
    // A well-formed identity that was never saved.
    EXPECT_EQ(store.Load("ffeeddccbbaa99887766554433221100"), std::nullopt);
}

TEST_F(SetStateStoreTest, ForgetRemovesTheSetsFileOnly) {
    const SetStateStore store(data());
    const QString other = "ffeeddccbbaa99887766554433221100";
    ASSERT_EQ(store.Save(kIdentity, SampleStates().back().state), "");
    ASSERT_EQ(store.Save(other, SetState{}), "");
    EXPECT_EQ(store.Forget(kIdentity), "");
    EXPECT_FALSE(QFile::exists(store.PathFor(kIdentity)));
    EXPECT_EQ(store.Load(kIdentity), std::nullopt);
    // An empty state that was saved loads as an empty state, not as nothing.
    EXPECT_EQ(store.Load(other), SetState{});
    // Forgetting what is not remembered is no error.
    EXPECT_EQ(store.Forget(kIdentity), "");
}

TEST_F(SetStateStoreTest, WhatIsNotAnIdentityNamesNoFile) {
    const SetStateStore store(data());
    // The path would climb out of the sets folder. The last text has the right length of 32 digits
    // but is refused for its capital letters.
    for (const QString text : {"", "../escape", "0123456789ABCDEF0123456789ABCDEF"}) {
        EXPECT_EQ(store.Save(text, SetState{}), "Not the identity of a set: \"" + text + "\"");
        EXPECT_EQ(store.Forget(text), "Not the identity of a set: \"" + text + "\"");
        EXPECT_EQ(store.Load(text), std::nullopt);
    }
    // Refusal comes before any folder is made: not even the data folder exists afterwards.
    EXPECT_EQ(NamesIn(dir_.path()), QStringList());
}

TEST_F(SetStateStoreTest, AnUnwritableFolderKeepsThePreviousStateByteForByte) {
    const SetStateStore store(data());
    ASSERT_EQ(store.Save(kIdentity, SampleStates().back().state), "");
    const QByteArray before = ReadBytes(store.PathFor(kIdentity));
    {
        // Lives in a scope of its own so that the folder is writable again before the last load.
        // The skip below returns from the test, and the destructor restores the folder then too.
        const ReadOnlyFolder read_only(store.Folder());
        if (read_only.Writable())
            GTEST_SKIP() << "cannot make a folder read-only here";
        // The new state differs from the saved one, so a write that slipped through would change
        // the bytes compared below.
        const QString error = store.Save(kIdentity, SetState{});
        // Only the beginning is compared, as the system's reason depends on how the folder was
        // locked: by permissions or by a read-only mount.
        EXPECT_TRUE(error.startsWith("Could not write " +
                                     QDir::toNativeSeparators(store.PathFor(kIdentity)) + ": "))
            << error.toStdString();
        EXPECT_EQ(ReadBytes(store.PathFor(kIdentity)), before);
        // No half-written temporary file may stay beside the state.
        EXPECT_EQ(NamesIn(store.Folder()), QStringList{kIdentity + ".json"});
    }
    EXPECT_EQ(store.Load(kIdentity), SampleStates().back().state);
}

TEST_F(SetStateStoreTest, AFullDiskKeepsThePreviousStateByteForByte) {
    // Far more than the disk holds: the write fails part of the way through.
    SetState large;
    // 2000 notes of 100 letters make at least 200,000 bytes, about three times the 65,536 of the
    // disk.
    for (int i = 0; i < 2000; ++i)
        large.marks.Add(i, QString(100, QChar('a' + i % 26)));
    // A few bytes, on a disk already full: the first write fails, however small.
    SetState small;
    small.marks.Add(1.0, "one");
    const struct {
        const char* label;
        SetState state;
        bool fill_first;
    } cases[] = {{"larger than the disk", large, false}, {"small, on a full disk", small, true}};
    for (const auto& c : cases) {
        // Each case gets a new disk, so what one case wrote or filled can't affect the next.
        const ScratchDisk disk("size=64k");
        if (!disk.mounted()) {
            GTEST_SKIP() << "cannot mount a tmpfs here (" << disk.error() << ")";
        }
        const SetStateStore store(disk.path());
        ASSERT_EQ(store.Save(kIdentity, SampleStates().back().state), "") << c.label;
        const QByteArray before = ReadBytes(store.PathFor(kIdentity));
        // Filled only after the first save, which needs room: there has to be a previous state to
        // keep.
        if (c.fill_first) {
            ASSERT_TRUE(disk.Fill()) << c.label;
        }
        EXPECT_EQ(store.Save(kIdentity, c.state),
                  "Could not write " + QDir::toNativeSeparators(store.PathFor(kIdentity)) +
                      ": No space left on device")
            << c.label;
        EXPECT_EQ(ReadBytes(store.PathFor(kIdentity)), before) << c.label;
        EXPECT_EQ(NamesIn(store.Folder()), QStringList{kIdentity + ".json"}) << c.label;
        // Loaded through a new store, so the state is read from the disk and not taken from what
        // the saving store may hold.
        EXPECT_EQ(SetStateStore(disk.path()).Load(kIdentity), SampleStates().back().state)
            << c.label;
    }
}

TEST_F(SetStateStoreTest, ALinkAtTheStateFileIsReplacedNeverWrittenThrough) {
    const QString outside = dir_.filePath("outside");
    ASSERT_TRUE(QDir().mkpath(outside));
    const QString victim = outside + "/notes.txt";
    WriteBytes(victim, "the user's own notes");
    ASSERT_EQ(MakeEndlessDevice(outside + "/device"), "");
    const struct {
        const char* label;
        QString target;
    } cases[] = {{"a link to a file outside", victim},
                 {"a link to nothing", outside + "/made.json"},
                 {"a link to a device", outside + "/device"}};
    for (const auto& c : cases) {
        const SetStateStore store(data());
        ASSERT_TRUE(QDir().mkpath(store.Folder()));
        // In the later cases the regular file saved by the case before is still here, and the name
        // must be free for the new link. In the first case there is nothing to remove.
        QFile::remove(store.PathFor(kIdentity));
        ASSERT_EQ(MakeLink(c.target, store.PathFor(kIdentity)), "") << c.label;

        EXPECT_EQ(store.Save(kIdentity, SampleStates().back().state), "") << c.label;

        // isFile() follows links, so a link to notes.txt would pass it; the isSymLink() check
        // below is what proves the link was replaced.
        EXPECT_TRUE(QFileInfo(store.PathFor(kIdentity)).isFile()) << c.label;
        EXPECT_FALSE(QFileInfo(store.PathFor(kIdentity)).isSymLink()) << c.label;
        EXPECT_EQ(store.Load(kIdentity), SampleStates().back().state) << c.label;
        EXPECT_EQ(ReadBytes(victim), "the user's own notes") << c.label;
        // The absence of made.json shows that the dangling link was not followed to create its
        // target.
        EXPECT_EQ(NamesIn(outside), QStringList({"device", "notes.txt"})) << c.label;
        struct stat device {};
        // lstat looks at the entry itself, so a device replaced by a regular file or a link would
        // be noticed.
        ASSERT_EQ(::lstat(QFile::encodeName(outside + "/device").constData(), &device), 0);
        EXPECT_TRUE(S_ISCHR(device.st_mode)) << c.label;
    }
}

TEST_F(SetStateStoreTest, AFileWhereTheFolderShouldBeIsAnError) {
    ASSERT_TRUE(QDir().mkpath(data()));
    // A regular file takes the name the store needs for its folder.
    WriteBytes(data() + "/sets", "in the way");
    const QString error = SetStateStore(data()).Save(kIdentity, SetState{});
    EXPECT_EQ(error, "Could not make the folder " + QDir::toNativeSeparators(data() + "/sets"));
    EXPECT_EQ(ReadBytes(data() + "/sets"), "in the way");
}

TEST_F(SetStateStoreTest, TheSetsOwnFileAndFolderAreLeftAlone) {
    ASSERT_TRUE(QDir(dir_.path()).mkpath("evidence"));
    const QString set_file = dir_.filePath("evidence/case 7.zip");
    // 3 MiB and three more bytes, 3,145,731 in all.
    WriteBytes(set_file, QByteArray(3 * 1024 * 1024, 'z') + "end");
    const QByteArray hash_before = Sha256Of(set_file);
    const QDateTime modified_before = QFileInfo(set_file).lastModified();

    // The identity is worked out and a state saved, loaded and forgotten before the checks, so
    // they cover reading the set as well as storing its state.
    const SetIdentity::Result identity = SetIdentity::Of(set_file);
    ASSERT_EQ(identity.error, "");
    const SetStateStore store(data());
    ASSERT_EQ(store.Save(identity.identity, SampleStates().back().state), "");
    ASSERT_EQ(store.Load(identity.identity), SampleStates().back().state);
    ASSERT_EQ(store.Forget(identity.identity), "");

    EXPECT_EQ(Sha256Of(set_file), hash_before);
    // The hash alone would miss a rewrite with the same bytes; the modification time shows it.
    EXPECT_EQ(QFileInfo(set_file).lastModified(), modified_before);
    EXPECT_EQ(NamesIn(dir_.filePath("evidence")), QStringList{"case 7.zip"});
}

TEST_F(SetStateStoreTest, ABadFileIsSetAsideAndTheNextSaveStartsAfresh) {
    const SetStateStore store(data());
    ASSERT_EQ(store.Save(kIdentity, SetState{}), "");
    // JSON cut off where the value of speed should follow.
    WriteBytes(store.PathFor(kIdentity), "{\"version\": 1, \"speed\": ");
    EXPECT_EQ(store.Load(kIdentity), std::nullopt);
    ASSERT_EQ(store.Save(kIdentity, SampleStates().back().state), "");
    EXPECT_EQ(store.Load(kIdentity), SampleStates().back().state);
    const QStringList names = NamesIn(store.Folder());
    ASSERT_EQ(names.size(), 2);
    // NamesIn sorts by name and "j" comes before "s", so the new state file is first and the one
    // set aside second.
    EXPECT_EQ(names[0], kIdentity + ".json");
    EXPECT_TRUE(names[1].startsWith(kIdentity + ".set-aside-")) << names[1].toStdString();
}

TEST_F(SetStateStoreTest, TwoViewersOnOneSetKeepEachOthersChanges) {
    SetState start;
    start.marks.Add(10.0, "both saw this");
    start.marks.Add(20.0, "to be renamed");
    start.SetOffsetMs("cam 1", 100);
    ASSERT_EQ(SetStateStore(data()).Save(kIdentity, start), "");
    const SetStateStore first(data());
    const SetStateStore second(data());
    // Both load before either saves, so they start from the same state and neither copy ever holds
    // the other's changes.
    SetState a = first.Load(kIdentity).value();
    SetState b = second.Load(kIdentity).value();

    a.marks.Add(30.0, "the first's");
    a.SetOffsetMs("cam 2", 40);
    a.last_position_s = 30.0;
    ASSERT_EQ(first.Save(kIdentity, a), "");
    b.marks.Add(40.0, "the second's");
    // Marks are addressed by position: 0 is the one at 10 s, 1 the one at 20 s. Renaming has to
    // come first, since the removal moves the mark at 20 s to position 0.
    b.marks.Rename(1, "renamed by the second");
    b.marks.Remove(0);
    b.SetOffsetMs("cam 1", 250);
    b.last_position_s = 40.0;
    b.in_out = {5.0, 15.0};
    // b knows nothing of the mark at 30 s or the offset of cam 2, which the first has saved by
    // now. They must be kept, not taken for removed.
    ASSERT_EQ(second.Save(kIdentity, b), "");
    // The first shifts cam 1 after the second did: the latest change of an offset is kept.
    a.SetOffsetMs("cam 1", 300);
    // a still holds the mark at 10 s, the old name of the one at 20 s and the position 30.0. None
    // of these changed since its last save, so none may overwrite what the second did.
    ASSERT_EQ(first.Save(kIdentity, a), "");

    SetState expected;
    expected.marks.Add(20.0, "renamed by the second");
    expected.marks.Add(30.0, "the first's");
    expected.marks.Add(40.0, "the second's");
    expected.SetOffsetMs("cam 1", 300);
    expected.SetOffsetMs("cam 2", 40);
    // The first has not moved since it last wrote: the second moved last.
    expected.last_position_s = 40.0;
    // Only the second set in and out points.
    expected.in_out = {5.0, 15.0};
    EXPECT_EQ(SetStateStore(data()).Load(kIdentity), expected);
}

TEST_F(SetStateStoreTest, TwoViewersWritingAtOnceLoseNoMark) {
    constexpr int kEach = 40;
    const auto viewer = [this](double first_s) {
        const SetStateStore store(data());
        // Whichever viewer starts later may already find marks of the other here, so both an empty
        // and a partly filled start are allowed for.
        SetState state = store.Load(kIdentity).value_or(SetState{});
        for (int i = 0; i < kEach; ++i) {
            // The times run from 0 to 39 in one viewer and from 1000 to 1039 in the other, so no
            // two marks coincide and the total can be counted.
            state.marks.Add(first_s + i, QString("mark %1").arg(first_s + i));
            EXPECT_EQ(store.Save(kIdentity, state), "");
        }
    };
    {
        // A jthread joins when destroyed, so both viewers are done at the end of this scope,
        // before the result is loaded.
        std::jthread one(viewer, 0.0);
        std::jthread other(viewer, 1000.0);
    }
    const std::optional<SetState> merged = SetStateStore(data()).Load(kIdentity);
    ASSERT_TRUE(merged);
    // 2 * 40 = 80 marks; a save that overwrote the other viewer's latest would leave fewer.
    EXPECT_EQ(merged->marks.Size(), std::size_t{2 * kEach});
    EXPECT_EQ(NamesIn(SetStateStore(data()).Folder()), QStringList{kIdentity + ".json"});
}
