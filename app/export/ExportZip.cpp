/*
 * Packs the exported files into one .zip beside their folder. Write checks the free space, adds
 * the files to an archive under a hidden part name in the same parent folder, and lets zip_close
 * do the copying; Publish then renames the part to a free final name. The final name therefore
 * appears only once the archive is complete. A Result with an empty path means that no .zip was
 * made, and its error says why.
 */
#include "ExportZip.h"

#include "ExportJob.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/statvfs.h>
#include <zip.h>

namespace {

// zip_discard frees the archive without writing it, so each early return in Write drops what was
// added so far.
struct Discard {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ZipPtr = std::unique_ptr<zip_t, Discard>;

struct Callbacks {
    const std::atomic<bool>& cancel;
    const ExportZip::Progress& progress;
};

QByteArray Native(const QString& path) {
    return QFile::encodeName(path);
}

QString ErrorOf(zip_t* archive) {
    return QString::fromLocal8Bit(zip_strerror(archive));
}

// f_bavail counts the blocks open to ordinary users, in units of f_frsize: 1000 blocks of 4096
// bytes give 4096000. A failed statvfs gives 0, which Write reports as too little space if there
// is any file to pack.
std::uint64_t FreeBytes(const QString& folder) {
    struct statvfs status {};
    if (::statvfs(Native(folder).constData(), &status) != 0)
        return 0;
    return static_cast<std::uint64_t>(status.f_bavail) * status.f_frsize;
}

// Gives part the first free name of "<base>.zip", "<base>_2.zip" …, never replacing one.
ExportZip::Result Publish(const QString& part, const QString& base) {
    for (int number = 1; number < 10000; ++number) {
        const QString path =
            number == 1 ? base + ".zip" : QString("%1_%2.zip").arg(base).arg(number);
        // RENAME_NOREPLACE makes the test for a free name and the rename one step, so two exports
        // ending together can't take the same name. A taken name gives EEXIST and the next number
        // is tried; another error ends the search.
        if (::renameat2(AT_FDCWD, Native(part).constData(), AT_FDCWD, Native(path).constData(),
                        RENAME_NOREPLACE) == 0)
            return {path, {}};
        if (errno != EEXIST) {
            // Read before the part is removed, as that call can change errno.
            const QString why = QString::fromLocal8Bit(std::strerror(errno));
            QFile::remove(part);
            return {{}, QString("Cannot write to %1: %2").arg(QDir::toNativeSeparators(path), why)};
        }
    }
    QFile::remove(part);
    return {{}, "No free name for the .zip beside " + QDir::toNativeSeparators(base)};
}

} // namespace

ExportZip::Result ExportZip::Write(const QString& folder, const std::vector<QString>& files,
                                   const std::atomic<bool>& cancel, const Progress& progress) {
    const QFileInfo info(folder);
    const QString parent = info.absolutePath();
    const QString base = info.absoluteFilePath();
    // The files are stored uncompressed, so their sizes add up directly, with 1024 bytes more for
    // each: two files of 5000 bytes need 12048.
    std::uint64_t needed = 0;
    for (const QString& file : files)
        needed += static_cast<std::uint64_t>(QFileInfo(file).size()) + 1024;
    if (const std::uint64_t free = FreeBytes(parent); free < needed)
        return {{}, ExportJob::NoSpaceMessage(info.fileName() + ".zip", needed, free)};

    // Hidden and of its own, so that neither a user nor a second export takes it for a set.
    const QString part = QString("%1/.%2.zip.part-%3")
                             .arg(parent, info.fileName())
                             .arg(QRandomGenerator::global()->generate64(), 16, 16, QChar('0'));
    int error = 0;
    // ZIP_EXCL makes the open fail if the part name exists, so files are never added to an archive
    // already there.
    ZipPtr archive(zip_open(Native(part).constData(), ZIP_CREATE | ZIP_EXCL, &error));
    if (!archive) {
        zip_error_t why;
        zip_error_init_with_code(&why, error);
        const QString text = QString::fromLocal8Bit(zip_error_strerror(&why));
        zip_error_fini(&why);
        return {{}, QString("Cannot write to %1: %2").arg(QDir::toNativeSeparators(parent), text)};
    }
    for (const QString& file : files) {
        // From offset 0 to the end of the file (-1). The content is read only in zip_close, so the
        // files must stay in place until then.
        zip_source_t* source = zip_source_file(archive.get(), Native(file).constData(), 0, -1);
        if (!source)
            return {{}, "Could not write the .zip: " + ErrorOf(archive.get())};
        // Only the file's own name is stored, without folders, so the names must differ:
        // zip_file_add refuses a second entry of the same name.
        const QByteArray name = QFileInfo(file).fileName().toUtf8();
        const zip_int64_t index =
            zip_file_add(archive.get(), name.constData(), source, ZIP_FL_ENC_UTF_8);
        // libzip takes over the source only when the add succeeds; after a failure it is still
        // ours to free.
        if (index < 0) {
            zip_source_free(source);
            return {{}, "Could not write the .zip: " + ErrorOf(archive.get())};
        }
        zip_set_file_compression(archive.get(), static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    }
    // libzip keeps just a pointer to this and calls back during zip_close, so it must stay in
    // scope until that returns. A non-zero answer from the cancel callback makes zip_close fail.
    Callbacks callbacks{cancel, progress};
    zip_register_cancel_callback_with_state(
        archive.get(),
        [](zip_t*, void* state) { return static_cast<Callbacks*>(state)->cancel.load() ? 1 : 0; },
        nullptr, &callbacks);
    // The 0.01 asks for a report about every hundredth of the work, which keeps the number of
    // calls low.
    if (progress)
        zip_register_progress_callback_with_state(
            archive.get(), 0.01,
            [](zip_t*, double fraction, void* state) {
                static_cast<Callbacks*>(state)->progress(fraction);
            },
            nullptr, &callbacks);
    // libzip writes a temporary file of its own beside part and renames it only when complete.
    if (zip_close(archive.get()) != 0)
        return {{}, "Could not write the .zip: " + ErrorOf(archive.get()), cancel.load()};
    // A successful zip_close has already freed the archive, so the pointer must let go of it
    // without discarding; after a failed one, ZipPtr still has to.
    archive.release();
    return Publish(part, base);
}
