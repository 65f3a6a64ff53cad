/*
 * Builds an export in a hidden folder and publishes it with one rename. The constructor makes the
 * folder and keeps descriptors open on it and its parent; files are created relative to the first,
 * the rename is done relative to the second. Callers check error(), write their files, then call
 * commit(), and the destructor deletes the folder unless committed_ was set.
 */
#include "StagingFolder.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Names folders that are only ever half-written: the viewer's process id tells whether the
// export that made it may still be running.
const char* const kPrefix = ".tessarline-export-";
const char* const kSuffix = ".part";
constexpr int kMaxNumber = 1000;

QByteArray Native(const QString& name) {
    return QFile::encodeName(name);
}

int SyncFd(int fd) {
    return ::fsync(fd) == 0 ? 0 : errno;
}

} // namespace

StagingFolder::StagingFolder(const QString& parent) : parent_(parent) {
    if (!QDir().mkpath(parent)) {
        error_ = errno != 0 ? errno : EACCES;
        return;
    }
    removeStale(parent);
    parent_fd_ = ::open(Native(parent).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent_fd_ < 0) {
        error_ = errno;
        return;
    }
    // A taken name (EEXIST) is tried again with a new random number; success or another errno ends
    // the loop and stays in error_.
    for (int attempt = 0; attempt < 100; ++attempt) {
        name_ = QString("%1%2-%3%4")
                    .arg(kPrefix)
                    .arg(::getpid())
                    .arg(QRandomGenerator::global()->generate64(), 16, 16, QChar('0'))
                    .arg(kSuffix);
        error_ = ::mkdirat(parent_fd_, Native(name_).constData(), 0777) == 0 ? 0 : errno;
        if (error_ != EEXIST)
            break;
    }
    if (error_ != 0)
        return;
    // Set only once the folder exists: remove() does nothing while path_ is empty, so it never
    // touches a folder this object did not make.
    path_ = parent + '/' + name_;
    fd_ = ::openat(parent_fd_, Native(name_).constData(),
                   O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    error_ = fd_ < 0 ? errno : 0;
}

StagingFolder::~StagingFolder() {
    // Removal works through both descriptors, so it comes before they are closed.
    if (!committed_)
        remove();
    if (fd_ >= 0)
        ::close(fd_);
    if (parent_fd_ >= 0)
        ::close(parent_fd_);
}

OutputFile StagingFolder::create(const QString& name) const {
    // 0666 less the user's umask: the files get the permissions any new file would.
    const int fd = ::openat(fd_, Native(name).constData(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    return OutputFile(fd, errno);
}

int StagingFolder::writeFile(const QString& name, const QByteArray& bytes) const {
    OutputFile file = create(name);
    if (!file.isOpen())
        return file.error();
    file.write(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    file.finish();
    return file.error();
}

QString StagingFolder::commit(const QString& name, int& error) {
    // The folder's list of entries reaches the disk before the rename, or a crash could leave the
    // final name on a folder that lacks files.
    if ((error = SyncFd(fd_)) != 0)
        return {};
    for (int number = 1; number <= kMaxNumber; ++number) {
        const QString final_name = number == 1 ? name : QString("%1_%2").arg(name).arg(number);
        const QByteArray to = Native(final_name);
        int rc = ::renameat2(parent_fd_, Native(name_).constData(), parent_fd_, to.constData(),
                             RENAME_NOREPLACE);
        if (rc != 0 && errno == EINVAL) {
            // A file system without the flag: look first, accepting the short race.
            struct stat info {};
            if (::fstatat(parent_fd_, to.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
                errno = EEXIST;
            } else {
                rc = ::renameat(parent_fd_, Native(name_).constData(), parent_fd_, to.constData());
            }
        }
        if (rc == 0) {
            committed_ = true;
            path_ = parent_ + '/' + final_name;
            // The rename has already happened, so a failed sync still returns the path, with the
            // errno in error.
            error = SyncFd(parent_fd_);
            return path_;
        }
        // These two mean the name is taken: Trip gives way to Trip_2, and so on up to Trip_1000.
        // Another errno ends the search.
        if (errno != EEXIST && errno != ENOTEMPTY) {
            error = errno;
            return {};
        }
    }
    error = EEXIST;
    return {};
}

void StagingFolder::remove() {
    if (path_.isEmpty())
        return;
    if (fd_ >= 0) {
        // Only files are unlinked; a subfolder would stay and make the removal of the folder fail.
        const QStringList names = QDir(path_).entryList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QString& entry : names)
            ::unlinkat(fd_, Native(entry).constData(), 0);
    }
    ::unlinkat(parent_fd_, Native(name_).constData(), AT_REMOVEDIR);
}

void StagingFolder::removeStale(const QString& parent) {
    // Must match the names the constructor makes: .tessarline-export-4211-00000000000000ff.part
    // yields process id 4211.
    static const QRegularExpression pattern(
        QString("^%1(\\d+)-[0-9a-f]{16}%2$")
            .arg(QRegularExpression::escape(kPrefix), QRegularExpression::escape(kSuffix)));
    const QDir dir(parent);
    const QStringList names = dir.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        const QRegularExpressionMatch match = pattern.match(name);
        if (!match.hasMatch())
            continue;
        const pid_t pid = match.captured(1).toInt();
        // Signal 0 sends nothing and only asks whether the process exists. Just ESRCH proves it
        // gone; EPERM means it runs under another user, and our own id may belong to another
        // export under way.
        if (pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH)
            continue;
        QDir(dir.filePath(name)).removeRecursively();
    }
}
