/*
 * Makes each special file with one system call and turns its result into text through Outcome.
 */
#include "SpecialFiles.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// Reads errno, so it must get the result straight from the system call. The encoded paths are
// temporaries freed only after it returns.
QString Outcome(int result) {
    return result == 0 ? QString() : QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

QString MakeLink(const QString& target, const QString& at) {
    return Outcome(
        ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()));
}

QString MakeFifo(const QString& at) {
    return Outcome(::mkfifo(QFile::encodeName(at).constData(), 0600));
}

QString MakeEndlessDevice(const QString& at) {
    return Outcome(::mknod(QFile::encodeName(at).constData(), S_IFCHR | 0600, ::makedev(1, 5)));
}
