/*
 * Mounts a tmpfs over the temporary folder and detaches it in the destructor, if the mount
 * succeeded. The destructor's body runs before dir_ is destroyed, so the mount is gone by the time
 * the folder is removed.
 */
#include "ScratchDisk.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

ScratchDisk::ScratchDisk(const QString& options, unsigned long flags) {
    const QByteArray path = QFile::encodeName(dir_.path());
    if (::mount("tmpfs", path.constData(), "tmpfs", flags, options.toLatin1().constData()) == 0)
        mounted_ = true;
    else
        error_ = std::strerror(errno);
}

ScratchDisk::~ScratchDisk() {
    if (mounted_)
        ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
}

bool ScratchDisk::Fill(const QString& name) const {
    const QByteArray path = QFile::encodeName(dir_.path() + '/' + name);
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // Large writes until one fails, then the last few bytes one at a time.
    const std::vector<char> block(64 * 1024, 'f');
    std::size_t size = block.size();
    int error = 0;
    while (size > 0) {
        if (::write(fd, block.data(), size) < 0) {
            error = errno;
            if (error != ENOSPC)
                break;
            // Halving goes from 65536 down to 1. Only a write of a single byte that fails brings
            // size to 0, which ends the loop with the disk full.
            size /= 2;
        }
    }
    ::close(fd);
    return error == ENOSPC;
}
