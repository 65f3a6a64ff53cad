#include "SnapshotWriter.h"

#include "LogSafeText.h"
#include "Logger.h"
#include "MediaTimeText.h"
#include "NativeName.h"
#include "SnapshotNames.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <algorithm>
#include <atomic>
#include <numeric>
#include <sys/stat.h>
#include <thread>
#include <utility>
#include <vector>

namespace {

// One file of the snapshot: its picture, its name and its line in the manifest, and once packed
// and written, where it went or why not.
struct PendingFile {
    PendingFile(const QImage& i, QString n, QJsonObject e, double t)
        : image(&i), name(std::move(n)), entry(std::move(e)), time_s(t) {}

    const QImage* image = nullptr;
    QString name;
    QJsonObject entry;
    double time_s = 0.0;
    bool started = false; // not after another file failed
    bool packed = false;
    SnapshotFile::Result written;
};

QString Shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

void Log(const QString& text) {
    LogText(LogSafeText(text.toStdString()));
}

// zlib's fastest levels: a grid of 16 pictures of 720p makes a PNG of 5120 x 2880, which zlib's
// default level takes over a second to pack for a few percent less.
constexpr int kPngQuality = 80;

QByteArray Png(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // An empty array stands for failure, a null image included; Save looks for it before it makes
    // a folder.
    if (image.isNull() || !image.save(&buffer, "PNG", kPngQuality))
        return {};
    return bytes;
}

void AddPictureFacts(QJsonObject& entry, const QByteArray& png, const QImage& image,
                     double time_s) {
    entry.insert("time_s", time_s);
    entry.insert("time", MediaTimeText::Clock(time_s));
    entry.insert("width", image.width());
    entry.insert("height", image.height());
    entry.insert("sha256", QString::fromLatin1(
                               QCryptographicHash::hash(png, QCryptographicHash::Sha256).toHex()));
}

// Packs every picture as PNG and writes it into folder, on as many threads as the processor runs
// at once, so that one file reaches the disk while others are packed. Largest first: the grid's
// picture is as large as all the others together, and packed last it would leave every thread
// but one idle while it is. After a failure no further file is started.
void PackAndWrite(std::vector<PendingFile>& files, const QString& folder,
                  const SnapshotWriter::FileWrite& write) {
    std::vector<std::size_t> order(files.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    const auto pixels = [&](std::size_t i) {
        return static_cast<qint64>(files[i].image->width()) * files[i].image->height();
    };
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return pixels(a) > pixels(b); });
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    const auto work = [&] {
        for (std::size_t k = next++; k < order.size() && !failed; k = next++) {
            PendingFile& file = files[order[k]];
            file.started = true;
            const QByteArray png = Png(*file.image);
            file.packed = !png.isEmpty();
            if (file.packed) {
                AddPictureFacts(file.entry, png, *file.image, file.time_s);
                file.written = write(folder, file.name, png);
            }
            if (file.written.outcome != SnapshotFile::Outcome::Written)
                failed = true;
        }
    };
    const std::size_t threads_wanted =
        std::min<std::size_t>(files.size(), std::max(1u, std::thread::hardware_concurrency()));
    const std::size_t helpers = threads_wanted > 0 ? threads_wanted - 1 : 0;
    std::vector<std::jthread> threads;
    for (std::size_t i = 0; i < helpers; ++i)
        threads.emplace_back(work);
    work();
}

// The folders from the first missing one down to folder, outermost first.
QStringList MissingFolders(const QString& folder) {
    QStringList missing;
    // Climbs until a folder exists: for /a/b/c with only /a there, it gives /a/b, then /a/b/c.
    for (QString path = QDir::cleanPath(folder); !QFileInfo::exists(path);) {
        missing.prepend(path);
        const QString parent = QFileInfo(path).path();
        // A root is its own parent; without this a root that does not exist would loop for ever.
        if (parent == path)
            break;
        path = parent;
    }
    return missing;
}

// Removes the files and then the folders (innermost first, only while empty) a failed snapshot
// made.
void Undo(const QStringList& files, const QStringList& folders) {
    // Files go first because rmdir takes only an empty folder. A folder that something else has
    // put a file in meanwhile stays.
    for (const QString& file : files)
        QFile::remove(file);
    for (auto folder = folders.crbegin(); folder != folders.crend(); ++folder)
        QDir().rmdir(*folder);
}

// A file's name in the manifest under key: as text, with each byte that is no UTF-8 written \xNN
// as the log writes it; for such a name also its bytes in hex under key + "_hex", which name the
// file exactly.
void InsertName(QJsonObject& entry, const QString& key, const QString& name) {
    entry.insert(key, NativeName::Shown(name));
    if (NativeName::HasRawBytes(name))
        entry.insert(key + "_hex", QString::fromLatin1(NativeName::Encode(name).toHex()));
}

// Each channel's picture and the grid's, named, with their lines in the manifest so far.
std::vector<PendingFile> Plan(const Snapshot& snapshot, const QString& set_name) {
    std::vector<PendingFile> files;
    for (const SnapshotPicture& picture : snapshot.channels) {
        const QString channel = SnapshotNames::Part(picture.channel, "channel");
        QJsonObject entry{{"kind", "channel"},
                          {"channel", picture.channel},
                          {"frame", picture.frame >= 0 ? QJsonValue(qint64(picture.frame))
                                                       : QJsonValue(QJsonValue::Null)},
                          {"rotation_deg", picture.rotation_deg}};
        InsertName(entry, "source_file", picture.source_file);
        files.emplace_back(
            picture.image,
            SnapshotNames::ChannelPicture(set_name, channel, picture.time_s, picture.frame),
            std::move(entry), picture.time_s);
    }
    if (!snapshot.grid.isNull())
        files.emplace_back(snapshot.grid, SnapshotNames::GridPicture(set_name, snapshot.time_s),
                           QJsonObject{{"kind", "grid"}}, snapshot.time_s);
    return files;
}

// Whether the folders are one, by what they are where both exist (a set's folder may be named by
// bytes that are no UTF-8), else by their paths.
bool SameFolder(const QString& a, const QString& b) {
    struct stat first {};
    struct stat second {};
    if (::stat(NativeName::Encode(a).constData(), &first) == 0 &&
        ::stat(NativeName::Encode(b).constData(), &second) == 0)
        return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath()) ==
           QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}

} // namespace

SnapshotWriter::SnapshotWriter(QString pictures_folder, FileWrite write)
    : pictures_folder_(std::move(pictures_folder)), write_(std::move(write)) {}

QString SnapshotWriter::PicturesFolder() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return folder.isEmpty() ? QDir::home().filePath("Pictures") : folder;
}

QString SnapshotWriter::SetName(const QString& set_file) {
    // completeBaseName drops only the last extension: "night.cam1.zip" gives "night.cam1".
    return SnapshotNames::Part(QFileInfo(set_file).completeBaseName(), "set");
}

QString SnapshotWriter::FolderFor(const QString& set_file) const {
    // Only the set file's name counts, not its place, so sets of the same name in different
    // folders share one snapshot folder.
    return QDir::cleanPath(QDir(pictures_folder_).filePath("Tessarline/" + SetName(set_file)));
}

SnapshotWriter::Result SnapshotWriter::Save(const Snapshot& snapshot) const {
    Result result;
    const QString set_name = SetName(snapshot.set_file);
    result.folder = FolderFor(snapshot.set_file);
    const QString cannot_write = "Cannot write to " + Shown(result.folder);
    // The set's folder may be evidence in its own right: nothing is ever added to it. A set
    // opened as a folder of recordings is that folder.
    const QFileInfo set_file(snapshot.set_file);
    if (SameFolder(result.folder,
                   set_file.isDir() ? set_file.absoluteFilePath() : set_file.absolutePath())) {
        Log("Not saving a snapshot beside the set's own file in " + result.folder);
        result.error = cannot_write + ": the set's own file is there";
        return result;
    }

    std::vector<PendingFile> files = Plan(snapshot, set_name);
    if (files.empty()) {
        result.error = "Nothing to save: no cell shows a picture";
        return result;
    }

    const QStringList made_folders = MissingFolders(result.folder);
    const auto undo = [&] {
        QStringList written;
        for (const PendingFile& file : files)
            if (file.written.outcome == SnapshotFile::Outcome::Written)
                written.append(file.written.path);
        Undo(written, made_folders);
        result.pictures.clear();
        return result;
    };
    const auto fail = [&](const SnapshotFile::Result& failure) {
        Log("Snapshot not saved in " + result.folder + ": " + failure.reason);
        result.error = failure.outcome == SnapshotFile::Outcome::NoSpace
                           ? "Not enough space to save the snapshot in " + Shown(result.folder)
                           : cannot_write;
        return undo();
    };
    for (const QString& folder : made_folders)
        if (!QDir().mkdir(folder))
            return fail({SnapshotFile::Outcome::CannotWrite, {}, "cannot make " + folder});

    PackAndWrite(files, result.folder, write_);
    for (const PendingFile& file : files) {
        if (!file.started)
            continue; // another file failed first
        if (!file.packed) {
            Log("Could not encode " + file.name + " as PNG");
            result.error = "Could not make a PNG picture of " + file.name;
            return undo();
        }
        if (file.written.outcome != SnapshotFile::Outcome::Written)
            return fail(file.written);
    }
    QJsonArray entries;
    for (PendingFile& file : files) {
        result.pictures.append(file.written.path);
        file.entry.insert("file", QFileInfo(file.written.path).fileName());
        entries.append(file.entry);
    }
    QJsonObject manifest{{"time_s", snapshot.time_s},
                         {"time", MediaTimeText::Clock(snapshot.time_s)},
                         {"saved_at", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
                         {"pictures", entries}};
    InsertName(manifest, "set_file", snapshot.set_file);
    if (!snapshot.without_picture.empty()) {
        QJsonArray absent;
        for (const SnapshotAbsence& channel : snapshot.without_picture) {
            QJsonObject entry{{"channel", channel.channel}, {"note", "no picture"}};
            InsertName(entry, "source_file", channel.source_file);
            absent.append(entry);
        }
        manifest.insert("no_picture", absent);
    }
    const SnapshotFile::Result outcome =
        write_(result.folder, SnapshotNames::Manifest(set_name, snapshot.time_s),
               QJsonDocument(manifest).toJson());
    if (outcome.outcome != SnapshotFile::Outcome::Written)
        return fail(outcome);
    result.manifest = outcome.path;
    return result;
}
