#include "VideoSet.h"

#include "ExtractFolder.h"
#include "Logger.h"
#include "VideoEdit.h"
#include "ZipArchive.h"

#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kSeparator = std::filesystem::path::preferred_separator;
// Longest file name, in bytes, that common Linux file systems accept.
constexpr std::size_t kMaxNameBytes = 255;

bool IsDelimiter(char c) {
    return c == '/' || c == '\\';
}

// The name from its last dot on, when that dot lies in the last path component.
std::string Extension(const std::string& name) {
    for (std::size_t i = name.size(); i-- > 0;) {
        if (name[i] == '.')
            return name.substr(i);
        if (IsDelimiter(name[i]))
            break;
    }
    return {};
}

std::string AsciiLower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Archive entries may carry folders in either notation; only the last component is ever used.
std::string BareName(const std::string& stored_name) {
    std::size_t start = stored_name.size();
    while (start > 0 && !IsDelimiter(stored_name[start - 1]))
        --start;
    return stored_name.substr(start);
}

// Why an entry's bare name must not reach the file system; empty when it may.
std::string UnsafeNameReason(const std::string& bare_name) {
    if (bare_name.empty() || bare_name == "." || bare_name == "..")
        return "unsafe file name";
    if (bare_name.size() > kMaxNameBytes)
        return "file name too long";
    for (const char c : bare_name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return "control character in file name";
    return {};
}

// Why an archive entry is left alone before any of it is extracted; empty when it is extracted.
std::string SkipReason(const ZipArchive::Entry& entry) {
    if (std::string reason = UnsafeNameReason(BareName(entry.name)); !reason.empty())
        return reason;
    if (entry.symlink)
        return "symbolic link";
    if (entry.encrypted)
        return "encrypted";
    if (!entry.method_supported)
        return "unsupported compression method " + std::to_string(entry.method);
    return {};
}

// Drops whole UTF-8 characters from the end until the text is at most max_bytes long.
void TrimUtf8(std::string& text, std::size_t max_bytes) {
    while (text.size() > max_bytes) {
        text.pop_back();
        while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80)
            text.pop_back();
    }
}

// Entry names come from the archive: control characters are shown as \xNN, so that a name can
// neither break nor forge a log line.
std::string Printable(const std::string& name) {
    std::string shown;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            shown += escaped;
        } else {
            shown += c;
        }
    }
    return shown;
}

bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// One archive entry, with everything the directory tells about it.
struct Step {
    std::uint64_t index = 0;
    ZipArchive::Entry entry;
    bool video = false;
    std::string skip_reason; // why a video entry is not extracted; empty when it is
};

// Decides for every entry from the directory alone, before the first byte is written, so that
// the space check covers exactly what will be extracted; total_bytes is that amount.
std::vector<Step> PlanSteps(const ZipArchive& archive, std::uint64_t& total_bytes) {
    std::vector<Step> steps(archive.EntryCount());
    total_bytes = 0;
    for (std::uint64_t i = 0; i < steps.size(); ++i) {
        Step& step = steps[i];
        step.index = i;
        if (const std::string error = archive.ReadEntry(i, step.entry); !error.empty()) {
            step.entry.name = "entry " + std::to_string(i + 1);
            step.video = true;
            step.skip_reason = "unreadable directory entry: " + error;
            continue;
        }
        step.video = IsSupportedVideoName(step.entry.name);
        if (!step.video)
            continue;
        step.skip_reason = SkipReason(step.entry);
        if (step.skip_reason.empty())
            total_bytes += step.entry.size_bytes;
    }
    return steps;
}

// Streams entry index into a fresh part file and renames it to target; returns why that failed,
// or an empty string. on_bytes gets the entry's bytes written so far; cancelled tells whether the
// cancel flag stopped it. A failed or cancelled entry leaves no file.
std::string ExtractEntry(const ZipArchive& archive, ExtractFolder& folder, std::uint64_t index,
                         const std::string& target, const std::atomic<bool>* cancel,
                         const std::function<void(std::uint64_t)>& on_bytes, bool& cancelled) {
    cancelled = false;
    std::string error;
    ExtractFolder::PartFile part = folder.CreatePart(error);
    if (!error.empty())
        return error;
    std::string write_error;
    std::uint64_t written = 0;
    error = archive.Extract(index, [&](const char* data, std::size_t size) {
        if (cancel && cancel->load()) {
            cancelled = true;
            return false;
        }
        write_error = part.Write(data, size);
        if (!write_error.empty())
            return false;
        written += size;
        on_bytes(written);
        return true;
    });
    if (cancelled)
        return "cancelled";
    if (!write_error.empty())
        return write_error;
    if (!error.empty())
        return error;
    return part.Commit(target);
}

} // namespace

bool IsSupportedVideoName(const std::string& name) {
    return AsciiLower(Extension(name)) == ".wmv";
}

VideoSet::~VideoSet() {
    Clear();
}

void VideoSet::SetDataFolder(const std::string& folder) {
    DataFolder = folder;
}

void VideoSet::SetVideoEdit(VideoEdit* edit) {
    Edit = edit;
}

LoadResult VideoSet::Load(const std::string& file_name, const LoadProgress& progress,
                          const std::atomic<bool>* cancel) {
    LogText("to load: " + file_name);
    // The open dialog offers both spellings, so the case of the extension does not matter.
    const std::string extension = AsciiLower(Extension(file_name));
    if (extension == ".wmv")
        return ReadWmv(file_name);
    if (extension == ".zip")
        return ReadZip(file_name, progress, cancel);
    return LoadResult::LoadUnsupported;
}

LoadResult VideoSet::ReadWmv(const std::string& file_name) {
    LogText("Reading WMV");
    if (!AddChannel(file_name))
        return LoadResult::LoadOpenFailed;
    UpdateMaxima();
    return LoadResult::LoadOk;
}

LoadResult VideoSet::ReadZip(const std::string& file_name, const LoadProgress& progress,
                             const std::atomic<bool>* cancel) {
    LogText("Reading ZIP.");
    if (!MakeTempFolder())
        return LoadResult::LoadOpenFailed;
    ExtractFolder folder;
    if (const std::string error = folder.Open(TempFolder); !error.empty()) {
        LogText("Temp folder " + TempFolder + " is not usable: " + error);
        return LoadResult::LoadOpenFailed;
    }
    ZipArchive archive;
    if (const std::string error = archive.Open(file_name); !error.empty()) {
        LogText("Could not open archive " + file_name + ": " + error);
        return LoadResult::LoadOpenFailed;
    }

    std::uint64_t total_bytes = 0;
    const std::vector<Step> steps = PlanSteps(archive, total_bytes);
    if (const std::uint64_t free_bytes = folder.FreeBytes(); total_bytes > free_bytes) {
        LogText("Not enough space in " + TempFolder + " for " + file_name + ": " +
                std::to_string(total_bytes) + " bytes needed, " + std::to_string(free_bytes) +
                " available");
        return LoadResult::LoadOpenFailed;
    }

    const std::size_t first_extracted = ExtractedFiles.size();
    const std::size_t first_channel = Channels.size();
    const auto cancelled = [&] {
        DeleteExtractedFrom(first_extracted);
        Channels.resize(first_channel);
        LogText("Loading cancelled: " + file_name);
        return LoadResult::LoadCancelled;
    };
    const auto report = [&](std::uint64_t done_bytes) {
        if (progress)
            progress(done_bytes, total_bytes);
    };

    std::uint64_t done_bytes = 0;
    int video_entries = 0;
    int channels_added = 0;
    report(0);
    for (const Step& step : steps) {
        const std::string name = Printable(step.entry.name);
        if (!step.video) {
            LogText("Skipping " + name + " (not a supported video filename)");
            continue;
        }
        ++video_entries;
        if (!step.skip_reason.empty()) {
            LogText("Skipping " + name + " (" + step.skip_reason + ")");
            continue;
        }
        if (cancel && cancel->load())
            return cancelled();

        LogText("Extracting " + name);
        // Entries from different folders may share a bare name; each keeps its own file.
        const std::string target = UniqueName(BareName(step.entry.name));
        bool stopped_by_cancel = false;
        const std::string error = ExtractEntry(
            archive, folder, step.index, target, cancel,
            [&](std::uint64_t entry_bytes) { report(done_bytes + entry_bytes); },
            stopped_by_cancel);
        if (stopped_by_cancel)
            return cancelled();
        done_bytes += step.entry.size_bytes;
        report(done_bytes);
        if (!error.empty())
            LogText("Could not extract " + name + ": " + error);

        const std::string path = TempFolder + kSeparator + target;
        if (!error.empty() || !IsRegularFile(path)) {
            LogText("Extraction failed. File does not exist");
            continue;
        }
        LogText("File is extracted, now determine properties");
        // Recorded before measuring, so that Clear deletes it whatever measuring finds.
        ExtractedFiles.push_back(path);
        if (AddChannel(path))
            ++channels_added;
    }
    LogText("Reading ZIP completed");
    if (video_entries > 0 && channels_added == 0) {
        LogText("No readable video in " + file_name);
        return LoadResult::LoadOpenFailed;
    }
    UpdateMaxima();
    return LoadResult::LoadOk;
}

bool VideoSet::MakeTempFolder() {
    if (DataFolder.empty()) {
        LogText("No data folder to extract into");
        return false;
    }
    TempFolder = DataFolder + kSeparator + "temp";
    // A folder that cannot be made shows when it is opened for extraction.
    std::error_code ignored;
    std::filesystem::create_directories(TempFolder, ignored);
    return true;
}

bool VideoSet::AddChannel(const std::string& path) {
    if (!Edit) {
        LogText("No measuring component for " + path);
        return false;
    }
    const MediaProbe::Result measured = Edit->MeasureFile(path);
    // A channel that cannot be measured could never start playing, and the others would wait
    // for it; it is left out.
    if (!measured.ok) {
        LogText("Could not read video " + path + ": " + measured.error);
        return false;
    }
    VideoChannel channel;
    channel.FileName = path;
    channel.Duration = measured.duration_s;
    channel.Width = measured.width_px;
    channel.Height = measured.height_px;
    Channels.push_back(channel);
    LogMessage("Video channel %d x %d duration: %0.2f s", channel.Width, channel.Height,
               channel.Duration);
    return true;
}

void VideoSet::UpdateMaxima() {
    MaxDuration = 0.0;
    MaxWidth = 0;
    MaxHeight = 0;
    for (const VideoChannel& channel : Channels) {
        if (channel.Duration > MaxDuration)
            MaxDuration = channel.Duration;
        if (channel.Width > MaxWidth)
            MaxWidth = channel.Width;
        if (channel.Height > MaxHeight)
            MaxHeight = channel.Height;
    }
    LogMessage("Max %d x %d duration: %0.2f s", MaxWidth, MaxHeight, MaxDuration);
}

void VideoSet::Clear() {
    DeleteExtractedFrom(0);
    if (!TempFolder.empty() && ::rmdir(TempFolder.c_str()) == 0)
        LogText("Deleted " + TempFolder);
    Channels.clear();
}

void VideoSet::DeleteExtractedFrom(std::size_t first) {
    for (std::size_t i = first; i < ExtractedFiles.size(); ++i)
        if (::unlink(ExtractedFiles[i].c_str()) == 0)
            LogText("Deleted " + ExtractedFiles[i]);
    ExtractedFiles.resize(first);
}

std::string VideoSet::UniqueName(const std::string& bare_name) const {
    const auto taken = [this](const std::string& name) {
        for (const std::string& path : ExtractedFiles)
            if (BareName(path) == name)
                return true;
        return false;
    };
    if (!taken(bare_name))
        return bare_name;
    const std::string extension = Extension(bare_name);
    const std::string stem = bare_name.substr(0, bare_name.size() - extension.size());
    for (int n = 2;; ++n) {
        const std::string suffix = " (" + std::to_string(n) + ")" + extension;
        std::string candidate = stem;
        TrimUtf8(candidate, kMaxNameBytes - suffix.size());
        candidate += suffix;
        if (!taken(candidate))
            return candidate;
    }
}
