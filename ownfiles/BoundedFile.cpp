#include "BoundedFile.h"

#include "NativeName.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

QString Reason(int error) {
    return QString::fromStdString(std::error_code(error, std::system_category()).message());
}

// What is there instead of a regular file.
QString KindOf(mode_t mode) {
    if (S_ISLNK(mode))
        return "a link, not a file";
    if (S_ISDIR(mode))
        return "a folder, not a file";
    if (S_ISFIFO(mode))
        return "a FIFO, not a file";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device, not a file";
    return "not a regular file";
}

// Bytes asked of the system at a time when the size said is not to be trusted.
constexpr std::int64_t kStep = 64 * 1024;

} // namespace

BoundedFile::BoundedFile(const QString& path, Links links) {
    const QByteArray native = NativeName::Encode(path);
    const bool follow = links == Links::Follow;
    // Looked at before it is opened: opening a device or a FIFO may block or act on it.
    struct stat status {};
    if (::fstatat(AT_FDCWD, native.constData(), &status, follow ? 0 : AT_SYMLINK_NOFOLLOW) != 0) {
        Fail(errno == ENOENT ? Status::Missing : Status::Failed, Reason(errno));
        return;
    }
    if (!S_ISREG(status.st_mode)) {
        Fail(Status::NotAFile, KindOf(status.st_mode));
        return;
    }
    // What was looked at may have been replaced since: what was opened is what counts.
    fd_ = FileDescriptor(
        ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW)));
    if (!fd_.valid()) {
        if (errno == ELOOP)
            Fail(Status::NotAFile, KindOf(S_IFLNK));
        else
            Fail(errno == ENOENT ? Status::Missing : Status::Failed, Reason(errno));
        return;
    }
    if (::fstat(fd_.get(), &status) != 0) {
        Fail(Status::Failed, Reason(errno));
        return;
    }
    if (!S_ISREG(status.st_mode)) {
        Fail(Status::NotAFile, KindOf(status.st_mode));
        return;
    }
    status_ = Status::Open;
    size_ = status.st_size;
}

void BoundedFile::Fail(Status status, QString problem) {
    fd_.Close();
    status_ = status;
    problem_ = std::move(problem);
}

bool BoundedFile::ReadAt(std::int64_t offset, char* into, std::int64_t length) {
    if (status_ != Status::Open)
        return false;
    for (std::int64_t done = 0; done < length;) {
        const ssize_t step =
            ::pread(fd_.get(), into + done, static_cast<std::size_t>(length - done),
                    static_cast<off_t>(offset + done));
        if (step < 0 && errno == EINTR)
            continue;
        if (step <= 0) {
            problem_ = step < 0 ? Reason(errno) : QString("the file is shorter than it was");
            return false;
        }
        done += step;
    }
    return true;
}

BoundedFile::Whole BoundedFile::Read(const QString& path, Links links, std::int64_t cap) {
    BoundedFile file(path, links);
    if (file.State() != Status::Open)
        return {file.State(), {}, file.Problem()};
    // The size said only sets how much room to make at first: one byte past the cap is asked
    // for, so that a file that grew, or says less than it holds, is still seen to be too large.
    QByteArray bytes(static_cast<qsizetype>(std::clamp<std::int64_t>(file.Size() + 1, 1, cap + 1)),
                     Qt::Uninitialized);
    std::int64_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (filled > cap)
                return {Status::TooLarge, {}, QString("larger than %1 bytes").arg(cap)};
            bytes.resize(
                static_cast<qsizetype>(std::min(cap + 1, filled + std::max(filled, kStep))));
        }
        const ssize_t step = ::read(file.fd_.get(), bytes.data() + filled,
                                    static_cast<std::size_t>(bytes.size() - filled));
        if (step < 0 && errno == EINTR)
            continue;
        if (step < 0)
            return {Status::Failed, {}, Reason(errno)};
        if (step == 0)
            break;
        filled += step;
    }
    if (filled > cap)
        return {Status::TooLarge, {}, QString("larger than %1 bytes").arg(cap)};
    bytes.truncate(static_cast<qsizetype>(filled));
    return {Status::Open, std::move(bytes), {}};
}
