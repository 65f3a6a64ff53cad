/*
 * Keeps one cache file per set in a folder of its own, leaving the layout of the bytes to
 * ActivityFormat and the file access to CacheFile. Loading, saving and forgetting each check the
 * identity first, because it becomes the file's name. Failures come back as text for the user, and
 * an empty text means there is nothing to report.
 */
#include "ActivityStore.h"

#include "ActivityFormat.h"
#include "CacheFile.h"
#include "SetIdentity.h"

#include <QDir>
#include <QFile>
#include <utility>

namespace {

QString notAnIdentity(const QString& identity) {
    return "Not the identity of a set: \"" + identity + "\"";
}

// CacheFile takes plain strings, so the path is converted to the encoding the system uses for file
// names.
std::string local(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

} // namespace

ActivityStore::ActivityStore(QString data_folder) : data_folder_(std::move(data_folder)) {}

QString ActivityStore::folder() const {
    return QDir(data_folder_).filePath("activity");
}

// Puts the identity into the name as it is, so callers must have checked it with IsIdentity.
QString ActivityStore::pathFor(const QString& identity) const {
    return QDir(folder()).filePath(identity + ".bin");
}

std::optional<std::vector<ChannelActivity>>
ActivityStore::load(const QString& identity, const std::vector<std::uint64_t>& file_sizes,
                    QString& problem) const {
    problem.clear();
    if (!SetIdentity::IsIdentity(identity)) {
        problem = notAnIdentity(identity);
        return std::nullopt;
    }
    const QString path = pathFor(identity);
    const CacheFile::Contents contents = CacheFile::read(local(path), kMaxBytes);
    // No file is the normal state of a set not measured before: no channels, and problem stays
    // empty.
    if (contents.status == CacheFile::Contents::Status::Absent)
        return std::nullopt;
    if (contents.status == CacheFile::Contents::Status::Refused) {
        problem = QString::fromStdString(contents.problem);
        return std::nullopt;
    }
    std::string why;
    auto channels = ActivityFormat::decode(contents.bytes, file_sizes, why);
    // The reasons given by decode are worded to follow "is", as in "is damaged" or "is of other
    // files".
    if (!channels)
        problem = QDir::toNativeSeparators(path) + " is " + QString::fromStdString(why);
    return channels;
}

QString ActivityStore::save(const QString& identity, const std::vector<ChannelActivity>& channels,
                            const std::vector<std::uint64_t>& file_sizes) const {
    if (!SetIdentity::IsIdentity(identity))
        return notAnIdentity(identity);
    const std::vector<std::uint8_t> bytes = ActivityFormat::encode(channels, file_sizes);
    // The same limit applies when loading, so nothing is written that could not be read back.
    // Testing it before touching the disk leaves an earlier file in place.
    if (bytes.size() > kMaxBytes)
        return "The activity of this set is too large to keep";
    // Also succeeds when the folder already exists.
    if (!QDir().mkpath(folder()))
        return "Could not make the folder " + QDir::toNativeSeparators(folder());
    return QString::fromStdString(CacheFile::write(local(pathFor(identity)), bytes));
}

QString ActivityStore::forget(const QString& identity) const {
    if (!SetIdentity::IsIdentity(identity))
        return notAnIdentity(identity);
    return QString::fromStdString(CacheFile::remove(local(pathFor(identity))));
}
