/*
 * Turns paths into a request of one of three kinds and answers the questions an open needs
 * settled, most of them with text ready to show. The named constructors settle the kind once, and
 * the other methods branch on it. Refusal asks the disk before a load, Failure words a load's
 * result afterwards, and IdentityFiles reads the channels the load produced, so those last two
 * need the set that was loaded. Both kinds of message are built from Caption and Supported, so
 * they name the set and the formats alike.
 */
#include "OpenRequest.h"

#include "ChannelFormats.h"
#include "LogSafeText.h"
#include "Logger.h"
#include "NativeName.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace {

// A regular file (or a link to one) of that name exists; a folder does not count.
bool IsRegularFile(const std::string& path) {
    // With an error_code the query does not throw: a path that cannot be examined counts as no
    // file.
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(path, error);
}

bool IsFolder(const std::string& path) {
    std::error_code error;
    return !path.empty() && std::filesystem::is_directory(path, error);
}

// The last component of a path, a folder's trailing separators left out.
QString NameOf(const std::string& path) {
    // "/rec/day1/" is cut to "/rec/day1" and gives "day1"; uncut, its last component would be
    // empty. "/" is kept whole, has no last component and is returned as it is. An empty path
    // gives an empty name.
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    const std::string name = std::filesystem::path(trimmed).filename().string();
    return QFile::decodeName(name.empty() ? trimmed.c_str() : name.c_str());
}

// Why the file cannot be read, empty when it can: what the system says when asked to open it.
QString WhyNotReadable(const std::string& path) {
    // Opening asks for the permission itself, which the existence check does not. The descriptor
    // is closed at once; O_CLOEXEC keeps it out of a program started in between.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    ::close(fd);
    return {};
}

// The folder's counterpart of WhyNotReadable: a folder can exist and still not let its names be
// read.
QString WhyNotListable(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return QString::fromLocal8Bit(std::strerror(errno));
    ::closedir(dir);
    return {};
}

bool IsArchiveName(const std::string& path) {
    return ChannelFormats::ExtensionOf(path) == ChannelFormats::kArchiveExtension;
}

QString SupportedLine() {
    return "Supported: " + OpenRequest::Supported() + ".";
}

// Figures for people: what is needed rounded up, what is free rounded down, so that the first
// always shows larger.
QString NoSpaceMessage(const QString& name, const LoadShortfall& shortfall) {
    // Decimal megabytes. With 1,500,000 bytes needed and 1,400,000 free the text says 2 MB needed,
    // 1 MB free; rounding both down would show 1 and 1.
    constexpr std::uint64_t kMegabyte = 1000 * 1000;
    const std::uint64_t needed_mb =
        shortfall.needed_bytes / kMegabyte + (shortfall.needed_bytes % kMegabyte != 0 ? 1 : 0);
    const std::uint64_t free_mb = shortfall.free_bytes / kMegabyte;
    return QString("Not enough space to unpack %1: %2 MB needed, %3 MB free")
        .arg(name)
        .arg(needed_mb)
        .arg(free_mb);
}

} // namespace

OpenRequest::OpenRequest(Kind kind, std::vector<std::string> paths)
    : Kind_(kind), Paths_(std::move(paths)) {
    // An empty list becomes one empty path, so SetFile can take the front without a check. Refusal
    // then turns the request down, because an empty path is neither a file nor a folder.
    if (Paths_.empty())
        Paths_.emplace_back();
}

// Nothing is checked here: a folder passed as a file keeps Kind::File and is refused later.
OpenRequest OpenRequest::File(std::string path) {
    return OpenRequest(Kind::File, {std::move(path)});
}

OpenRequest OpenRequest::Folder(std::string path) {
    return OpenRequest(Kind::Folder, {std::move(path)});
}

OpenRequest OpenRequest::Named(std::string path) {
    // The folder test is finished before either branch moves the path away.
    return IsFolder(path) ? Folder(std::move(path)) : File(std::move(path));
}

OpenRequest OpenRequest::Files(std::vector<std::string> paths) {
    if (paths.size() == 1)
        return Named(std::move(paths.front()));
    // Several paths are not sorted into files and folders; a folder among them is refused by
    // Refusal as not being a file.
    return OpenRequest(Kind::Files, std::move(paths));
}

QString OpenRequest::Caption() const {
    if (Kind_ != Kind::Files)
        return NameOf(SetFile());
    return QString("%1 +%2").arg(NameOf(SetFile())).arg(Paths_.size() - 1);
}

bool OpenRequest::Extracts() const {
    // The kind matters as well as the name: an archive listed among several files does not make
    // the request an extracting one.
    return Kind_ == Kind::File && IsArchiveName(SetFile());
}

QString OpenRequest::Said(const QString& first_line, const QString& detail) const {
    return first_line + '\n' + Caption() + (detail.isEmpty() ? QString() : '\n' + detail);
}

// The checks run from cheap to costly and the first that fails gives the message: existence, name,
// permission, then the archive's content.
QString OpenRequest::Refusal() const {
    switch (Kind_) {
    case Kind::File: {
        const std::string& path = SetFile();
        if (!IsRegularFile(path))
            return "File does not exist";
        // Tested before opening, so a file of a foreign type is called unsupported even when it is
        // unreadable too.
        if (!IsArchiveName(path) && !ChannelFormats::IsChannelName(path))
            return Said("Unsupported video file format", SupportedLine());
        if (const QString why = WhyNotReadable(path); !why.isEmpty())
            return Said("Could not open file", why);
        // A recording passes on its name and permission alone; whether its video can be read shows
        // in the load, which Failure reports.
        if (!IsArchiveName(path))
            return {};
        const ArchiveCheck archive = VideoSet::CheckArchive(path);
        if (!archive.error.empty()) {
            // The archive's own error goes to the log, while the person gets a plain sentence.
            LogText("Could not open archive " + LogSafeText(path) + ": " + archive.error);
            return Said("Could not open file", "It is not a .zip archive that can be read.");
        }
        if (!archive.holds_video)
            return Caption() + " holds no video channel\n" + SupportedLine();
        return {};
    }
    case Kind::Folder:
        if (!IsFolder(SetFile()))
            return "File does not exist";
        if (const QString why = WhyNotListable(SetFile()); !why.isEmpty())
            return Said("Could not open folder", why);
        return {};
    case Kind::Files:
        break;
    }
    bool any_channel = false;
    for (const std::string& path : Paths_) {
        if (!IsRegularFile(path))
            return "File does not exist\n" + NameOf(path);
        // One channel name is enough for the whole list, so a text file beside cam.wmv does not
        // refuse the request. Each path must still be an existing file, which is why the loop goes
        // on after a match.
        any_channel = any_channel || ChannelFormats::IsChannelName(path);
    }
    if (!any_channel)
        return Said("Unsupported video file format", SupportedLine());
    return {};
}

QString OpenRequest::Failure(LoadResult result, const VideoSet& set) const {
    switch (result) {
    case LoadResult::LoadOk:
        // A load can succeed and yield no channels; SetOpening sends that case here as LoadOk.
        return Caption() + " holds no video channel\n" + SupportedLine();
    case LoadResult::LoadNoSpace:
        // The figures come from the set that attempted the load; another set would give those of a
        // different load.
        return NoSpaceMessage(Caption(), set.GetShortfall());
    case LoadResult::LoadCannotWrite:
        return "Cannot write to " + QFile::decodeName(set.GetShortfall().folder.c_str());
    case LoadResult::LoadOpenFailed:
        return Said("Could not open file", Kind_ == Kind::File
                                               ? "No video in it can be read; the log says why."
                                               : "No video in its files can be read; the log "
                                                 "says why.");
    case LoadResult::LoadUnsupported:
        return Said("Unsupported video file format", SupportedLine());
    case LoadResult::LoadCancelled:
        break;
    }
    return "Unspecified error";
}

QStringList OpenRequest::IdentityFiles(const VideoSet& set) const {
    QStringList files;
    // An extracted channel's file is a copy in the viewer's folder, so the archive itself stands
    // for the set. Otherwise the channels' files are listed in channel order.
    if (!Extracts())
        for (const VideoChannel& channel : set.Channels)
            files.append(NativeName::Decode(channel.FileName));
    // Covers the archive and a set without channels, so the list has at least one entry.
    if (files.isEmpty())
        files.append(NativeName::Decode(SetFile()));
    return files;
}

QString OpenRequest::Supported() {
    QStringList extensions;
    for (const ChannelFormats::Format& format : ChannelFormats::All())
        extensions.append(format.extension);
    return QString("a video file set (%1), a folder of video files, or video files (%2)")
        .arg(ChannelFormats::kArchiveExtension, extensions.join(", "));
}
