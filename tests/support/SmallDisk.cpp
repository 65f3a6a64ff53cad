/*
 * Mounts a tmpfs over the given folder and detaches it only if that mount succeeded.
 */
#include "SmallDisk.h"

#include <QFile>
#include <sys/mount.h>

SmallDisk::SmallDisk(const QString& path, const char* options) : path_(QFile::encodeName(path)) {
    mounted_ = ::mount("tmpfs", path_.constData(), "tmpfs", 0, options) == 0;
}

SmallDisk::~SmallDisk() {
    if (mounted_)
        ::umount2(path_.constData(), MNT_DETACH);
}
