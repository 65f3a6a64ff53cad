/*
 * Loads recordings as channels from a single file, a folder, a list of files or a zip archive.
 * LoadFiles and Load choose a reader, which passes each usable file to AddChannel for measuring
 * and, on success, ends with NameChannels and UpdateMaxima over the whole channel list. Archive
 * entries are first extracted into a folder of this object; Folder, TempFolder, Names and
 * ExtractedFiles together describe what lies there. A load adds to the channels already present,
 * so Clear comes first when a fresh set is wanted. The measuring component must be set before
 * loading, and the data folder before loading an archive.
 */
#include "VideoSet.h"

#include "ChannelFormats.h"
#include "EntryPlan.h"
#include "ExtractFolder.h"
#include "LogSafeText.h"
#include "Logger.h"
#include "VideoEdit.h"
#include "ZipArchive.h"
#include "ZipLayout.h"

#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace {

constexpr char kSeparator = std::filesystem::path::preferred_separator;

bool IsDelimiter(char c) {
    return c == '/' || c == '\\';
}

// Links are not followed, so a link standing where an extracted file should be does not pass for
// it.
bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Links followed: a link to a folder of recordings opens the folder.
bool IsFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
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
        // Asked for every block that arrives, so a cancel takes effect in the middle of a large
        // entry too.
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
    // The callback's own reasons come before Extract's error: when the callback stopped the work,
    // they say why. Each return before Commit destroys part uncommitted, which removes the file.
    if (cancelled)
        return "cancelled";
    if (!write_error.empty())
        return write_error;
    if (!error.empty())
        return error;
    return part.Commit(target);
}

// Opens the archive at file_name as far as its directory can be trusted; returns why it cannot
// be, or an empty string.
std::string OpenArchive(const std::string& file_name, ZipArchive& archive,
                        ZipLayout::Report& layout) {
    // The layout check has to run first, because opening needs the flag positions it found. Its
    // own error is reported only when libzip opened the archive without one.
    layout = ZipLayout::Check(file_name);
    std::string error = archive.Open(file_name, layout.false_utf8_flags);
    if (error.empty())
        error = layout.error;
    // Refused entries are known by their index, which means the same entry to both readers only if
    // they agree on the directory; a differing count rules that out.
    if (error.empty() && layout.entry_count != archive.EntryCount())
        error = "central directory holds " + std::to_string(layout.entry_count) + " entries, not " +
                std::to_string(archive.EntryCount());
    return error;
}

} // namespace

bool IsSupportedVideoName(const std::string& name) {
    return ChannelFormats::IsChannelName(name);
}

std::string ChannelName(const std::string& file_name) {
    std::size_t start = file_name.size();
    while (start > 0 && !IsDelimiter(file_name[start - 1]))
        --start;
    // Only a channel format's extension is cut: "/rec/cam1.mp4" has 13 bytes, its name starts at 5
    // and 4 are cut, which leaves "cam1". "/rec/notes.txt" gives "notes.txt".
    const std::size_t cut =
        IsSupportedVideoName(file_name) ? ChannelFormats::ExtensionOf(file_name).size() : 0;
    return file_name.substr(start, file_name.size() - start - cut);
}

VideoSet::VideoSet() = default;

VideoSet::~VideoSet() {
    // Has to come before Remove: the files are deleted through the folder's handle, which Remove
    // lets go.
    Clear();
    if (!Folder)
        return;
    const std::string shown = LogSafeText(TempFolder);
    if (const std::string error = Folder->Remove(); error.empty())
        LogText("Deleted " + shown);
    else
        LogText("Could not delete " + shown + ": " + error);
}

void VideoSet::RemoveLeftovers(const std::string& data_folder) {
    // Must name the same folder as MakeTempFolder does, or leftovers would not be found.
    ExtractFolder::SweepLeftovers(data_folder + kSeparator + "temp");
}

void VideoSet::SetDataFolder(const std::string& folder) {
    DataFolder = folder;
}

void VideoSet::SetVideoEdit(VideoEdit* edit) {
    Edit = edit;
}

LoadResult VideoSet::Load(const std::string& file_name, const LoadProgress& progress,
                          const std::atomic<bool>* cancel) {
    LogText("to load: " + LogSafeText(file_name));
    // The open dialog offers both spellings, so the case of the extension does not matter.
    if (ChannelFormats::ExtensionOf(file_name) == ChannelFormats::kArchiveExtension)
        return ReadZip(file_name, progress, cancel);
    if (IsSupportedVideoName(file_name))
        return ReadWmv(file_name);
    return LoadResult::LoadUnsupported;
}

LoadResult VideoSet::LoadFiles(const std::vector<std::string>& paths, const LoadProgress& progress,
                               const std::atomic<bool>* cancel) {
    // An archive is therefore opened only when it is the single path; within a longer list it is
    // skipped as not being a video.
    if (paths.size() == 1 && !IsFolder(paths.front()))
        return Load(paths.front(), progress, cancel);
    // An empty list comes here as well: it adds no channel and ends with LoadOk.
    if (paths.size() != 1) {
        LogText("to load: " + std::to_string(paths.size()) + " files");
        return ReadLoose(LoosePlan::FromList(paths), std::to_string(paths.size()) + " files",
                         "files", progress, cancel);
    }
    const std::string& folder = paths.front();
    const std::string shown = LogSafeText(folder);
    LogText("to load: " + shown);
    std::string error;
    const std::vector<LoosePlan::Step> steps = LoosePlan::FromFolder(folder, error);
    if (!error.empty()) {
        LogText("Could not open folder " + shown + ": " + error);
        return LoadResult::LoadOpenFailed;
    }
    return ReadLoose(steps, shown, "folder", progress, cancel);
}

// Relies on Load having found a supported extension: substr(1) drops its dot, so ".m2ts" is logged
// as "M2TS". The file is used where it is, so its path serves as both file name and source.
LoadResult VideoSet::ReadWmv(const std::string& file_name) {
    // Named as before for the recorders' own files.
    std::string kind = ChannelFormats::ExtensionOf(file_name).substr(1);
    for (char& c : kind)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    LogText("Reading " + kind);
    if (!AddChannel(file_name, file_name))
        return LoadResult::LoadOpenFailed;
    NameChannels();
    UpdateMaxima();
    return LoadResult::LoadOk;
}

LoadResult VideoSet::ReadZip(const std::string& file_name, const LoadProgress& progress,
                             const std::atomic<bool>* cancel) {
    LogText("Reading ZIP.");
    if (DataFolder.empty()) {
        LogText("No data folder to extract into");
        return LoadResult::LoadOpenFailed;
    }
    if (!MakeTempFolder()) {
        // Names only the folder; the byte counts are given where space runs short, further down.
        Shortfall = {DataFolder + kSeparator + "temp"};
        return LoadResult::LoadCannotWrite;
    }
    ExtractFolder& folder = *Folder;
    const std::string shown_file = LogSafeText(file_name);
    ZipArchive archive;
    ZipLayout::Report layout;
    if (const std::string open_error = OpenArchive(file_name, archive, layout);
        !open_error.empty()) {
        LogText("Could not open archive " + shown_file + ": " + open_error);
        return LoadResult::LoadOpenFailed;
    }

    std::uint64_t total_bytes = 0;
    // Make also fills in total_bytes, on which the space check and the progress reports rest. Up
    // to here no entry has been written, so a load refused for lack of space leaves nothing to
    // delete.
    const std::vector<EntryPlan::Step> steps =
        EntryPlan::Make(archive, layout.refused, total_bytes);
    if (const std::uint64_t free_bytes = folder.FreeBytes(); total_bytes > free_bytes) {
        LogText("Not enough space in " + LogSafeText(TempFolder) + " for " + shown_file + ": " +
                std::to_string(total_bytes) + " bytes needed, " + std::to_string(free_bytes) +
                " available");
        Shortfall = {TempFolder, total_bytes, free_bytes};
        return LoadResult::LoadNoSpace;
    }

    // These two sizes mark where this load begins, so that a cancel takes back its own files and
    // channels and leaves those of earlier loads.
    const std::size_t first_extracted = ExtractedFiles.size();
    const std::size_t first_channel = Channels.size();
    // The maxima need no undoing, as they are brought up to date only at the end of a successful
    // load.
    const auto cancelled = [&] {
        DeleteExtractedFrom(first_extracted);
        Channels.resize(first_channel);
        LogText("Loading cancelled: " + shown_file);
        return LoadResult::LoadCancelled;
    };
    const auto report = [&](std::uint64_t done_bytes) {
        if (progress)
            progress(done_bytes, total_bytes);
    };

    // Counts the entries dealt with, while the callback adds the bytes of the current one. With
    // entries of 100 and 50 bytes, 20 bytes into the second the report is 120 of 150.
    std::uint64_t done_bytes = 0;
    int video_entries = 0;
    int channels_added = 0;
    report(0);
    for (const EntryPlan::Step& step : steps) {
        const std::string name = LogSafeText(step.entry.name);
        if (!step.video) {
            LogText("Skipping " + name + " (not a supported video filename)");
            continue;
        }
        // Counted before the skip reason is looked at, so that an archive whose videos are all
        // refused ends as a failure and not as an empty success.
        ++video_entries;
        if (!step.skip_reason.empty()) {
            LogText("Skipping " + name + " (" + step.skip_reason + ")");
            continue;
        }
        if (cancel && cancel->load())
            return cancelled();

        LogText("Extracting " + name);
        // Entries from different folders may share a bare name; each keeps its own file.
        const std::string target = Names.Take(step.bare_name);
        bool stopped_by_cancel = false;
        const std::string error = ExtractEntry(
            archive, folder, step.index, target, cancel,
            [&](std::uint64_t entry_bytes) { report(done_bytes + entry_bytes); },
            stopped_by_cancel);
        if (stopped_by_cancel)
            return cancelled();
        // Added for a failed entry as well, since the total includes its declared size; otherwise
        // the progress would stay short of the end.
        done_bytes += step.entry.size_bytes;
        report(done_bytes);
        if (!error.empty())
            LogText("Could not extract " + name + ": " + error);

        const std::string path = TempFolder + kSeparator + target;
        // One bad entry does not end the load; the remaining ones are still tried.
        if (!error.empty() || !IsRegularFile(path)) {
            LogText("Extraction failed. File does not exist");
            continue;
        }
        LogText("File is extracted, now determine properties");
        // Recorded before measuring, so that Clear deletes it whatever measuring finds.
        ExtractedFiles.push_back(path);
        // Measuring a long recording takes a while: a cancel while it was extracted is not kept
        // waiting for it.
        if (cancel && cancel->load())
            return cancelled();
        // The channel plays the extracted copy but keeps the entry's stored name as its source,
        // since the copy may have been renamed or shortened.
        if (AddChannel(path, step.entry.name))
            ++channels_added;
        else { // a channel that will never be shown need not wait for Clear
            DeleteExtracted(path);
            // Takes off exactly the path pushed above, so that a later Clear does not try to
            // delete the file again.
            ExtractedFiles.pop_back();
        }
    }
    LogText("Reading ZIP completed");
    // An archive without a single video entry passes this test and ends with LoadOk; only one that
    // has videos, none of them usable, counts as failed.
    if (video_entries > 0 && channels_added == 0) {
        LogText("No readable video in " + shown_file);
        return LoadResult::LoadOpenFailed;
    }
    NameChannels();
    UpdateMaxima();
    return LoadResult::LoadOk;
}

// The counterpart of ReadZip for files that stay where they are: the same counting, skipping and
// progress, but no extraction, so a cancel has only channels to take back. The argument what names
// the source in messages, and kind is the word for it.
LoadResult VideoSet::ReadLoose(const std::vector<LoosePlan::Step>& steps, const std::string& what,
                               const std::string& kind, const LoadProgress& progress,
                               const std::atomic<bool>* cancel) {
    LogText("Reading " + kind);
    // Only files that will be measured count, the same ones that add to done_bytes below, so the
    // two meet at the end.
    std::uint64_t total_bytes = 0;
    for (const LoosePlan::Step& step : steps)
        if (step.video && step.skip_reason.empty())
            total_bytes += step.size_bytes;
    const std::size_t first_channel = Channels.size();
    std::uint64_t done_bytes = 0;
    int video_files = 0;
    int channels_added = 0;
    if (progress)
        progress(0, total_bytes);
    for (const LoosePlan::Step& step : steps) {
        const std::string name = LogSafeText(step.name);
        if (!step.video) {
            LogText(
                "Skipping " + name + " (" +
                (step.skip_reason.empty() ? "not a supported video filename" : step.skip_reason) +
                ")");
            continue;
        }
        ++video_files;
        if (!step.skip_reason.empty()) {
            LogText("Skipping " + name + " (" + step.skip_reason + ")");
            continue;
        }
        // Looked at between files only; a measurement under way is finished first.
        if (cancel && cancel->load()) {
            Channels.resize(first_channel);
            LogText("Loading cancelled: " + what);
            return LoadResult::LoadCancelled;
        }
        LogText("Measuring " + name);
        if (AddChannel(step.path, step.path))
            ++channels_added;
        // Added whether or not the file could be measured, since its size is part of the total.
        done_bytes += step.size_bytes;
        if (progress)
            progress(done_bytes, total_bytes);
    }
    LogText("Reading " + kind + " completed");
    if (video_files > 0 && channels_added == 0) {
        LogText("No readable video in " + what);
        return LoadResult::LoadOpenFailed;
    }
    NameChannels();
    UpdateMaxima();
    return LoadResult::LoadOk;
}

bool VideoSet::MakeTempFolder() {
    // A folder deleted under a running viewer is made anew; the files recorded in it are gone.
    if (Folder && Folder->Exists())
        return true;
    const std::string temp = DataFolder + kSeparator + "temp";
    auto folder = std::make_unique<ExtractFolder>();
    // Built in a local object and handed over only once Create succeeded, so that a failure leaves
    // Folder, TempFolder and Names as they were.
    if (const std::string error = folder->Create(temp); !error.empty()) {
        LogText("Temp folder " + LogSafeText(temp) + " is not usable: " + error);
        return false;
    }
    // Destroys the previous object, if there was one, which releases its lock.
    Folder = std::move(folder);
    TempFolder = Folder->Path();
    // The new folder is empty, so names taken in the old one are free again.
    Names.Reset();
    return true;
}

// Appends one channel, or logs why not and leaves the list untouched. The callers only count the
// failure and go on, and they must run NameChannels and UpdateMaxima afterwards, as neither the
// name nor the maxima are set here.
bool VideoSet::AddChannel(const std::string& path, const std::string& source) {
    if (!Edit) {
        LogText("No measuring component for " + LogSafeText(path));
        return false;
    }
    const MediaProbe::Result measured = Edit->MeasureFile(path);
    // A channel that cannot be measured could never start playing, and the others would wait
    // for it; it is left out.
    if (!measured.ok) {
        LogText("Could not read video " + LogSafeText(path) + ": " + measured.error);
        return false;
    }
    VideoChannel channel;
    channel.FileName = path;
    channel.Duration = measured.duration_s;
    // The pictures are shown upright: a quarter turn swaps their sides.
    const bool turned = measured.rotation_deg % 180 != 0;
    // A 1920 x 1080 file turned by 90 or 270 degrees becomes 1080 x 1920; at 180 the remainder is
    // 0 and the sides stay.
    channel.Width = turned ? measured.height_px : measured.width_px;
    channel.Height = turned ? measured.width_px : measured.height_px;
    channel.FrameRate_hz = measured.frame_rate_hz;
    channel.FirstPicture_s = measured.first_picture_s;
    channel.Rotation_deg = measured.rotation_deg;
    channel.Source = source;
    Channels.push_back(channel);
    LogMessage("Video channel %d x %d duration: %0.2f s", channel.Width, channel.Height,
               channel.Duration);
    return true;
}

// Works on all channels, those of earlier loads included, so an existing name can grow when a
// namesake joins. "/a/cam1.mp4" and "/b/cam1.mp4" are both "cam1", then both "cam1.mp4", and part
// at fullness 2 as "a/cam1.mp4" and "b/cam1.mp4".
void VideoSet::NameChannels() {
    // Each channel's name in turn, from the barest to the fullest, until no other has it.
    const auto named = [this](std::size_t i, int fullness) {
        const std::string& file = Channels[i].FileName;
        std::size_t start = file.size();
        // The variable folders is the number of separators still to be passed; it goes down only
        // at a separator, because && skips the decrement elsewhere. Fullness 1 stops at the last
        // one and 2 at the one before; a path with too few is taken whole.
        for (int folders = fullness - 1; start > 0; --start)
            if (IsDelimiter(file[start - 1]) && folders-- <= 0)
                break;
        return fullness == 0 ? ChannelName(file) : file.substr(start);
    };
    std::vector<int> fullness(Channels.size(), 0);
    // Repeated because a name made fuller can meet another channel's. It ends because a fullness
    // above 0 is raised only when that lengthens the name, which cannot outgrow the path.
    for (bool told_apart = false; !told_apart;) {
        told_apart = true;
        std::unordered_map<std::string, std::vector<std::size_t>> by_name;
        for (std::size_t i = 0; i < Channels.size(); ++i)
            by_name[named(i, fullness[i])].push_back(i);
        for (const auto& [name, alike] : by_name) {
            // A name held by one channel is left as short as it is.
            if (alike.size() < 2)
                continue;
            for (const std::size_t i : alike) {
                // A name that names the whole path already cannot grow.
                if (fullness[i] == 0 ||
                    named(i, fullness[i] + 1).size() > named(i, fullness[i]).size()) {
                    ++fullness[i];
                    told_apart = false;
                }
            }
        }
    }
    // Only channels whose full paths are equal still share a name here. The first keeps it, the
    // second gets " (2)" and the next " (3)".
    std::unordered_map<std::string, int> seen;
    for (std::size_t i = 0; i < Channels.size(); ++i) {
        std::string name = named(i, fullness[i]);
        // The same path twice: numbered, as extracted copies are.
        if (const int n = ++seen[name]; n > 1)
            name += " (" + std::to_string(n) + ")";
        Channels[i].Name = name;
    }
}

// Starts from zero each time instead of raising the old values, so the result rests on the present
// channels alone. The three maxima are independent and may come from different channels.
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

// The files go before the names are freed, so that a later load can use the same names again. The
// folder itself is kept for that load and removed only by the destructor.
void VideoSet::Clear() {
    DeleteExtractedFrom(0);
    Names.Reset();
    Channels.clear();
}

// Moves the channels and their maxima, but not the extracted files or their folder: those stay
// with other, which deletes them when it is cleared or destroyed. So other must be kept,
// uncleared, for as long as channels taken from an archive are in use.
void VideoSet::TakeChannels(VideoSet& other) {
    Channels = std::move(other.Channels);
    MaxDuration = other.MaxDuration;
    MaxWidth = other.MaxWidth;
    MaxHeight = other.MaxHeight;
    other.Channels.clear();
    other.MaxDuration = 0.0;
    other.MaxWidth = 0;
    other.MaxHeight = 0;
}

// Goes through the same opening and planning as ReadZip but extracts nothing, so it needs no data
// folder. A true holds_video means that the plan would extract at least one video, not that the
// video can be measured.
ArchiveCheck VideoSet::CheckArchive(const std::string& file_name) {
    ArchiveCheck check;
    ZipArchive archive;
    ZipLayout::Report layout;
    check.error = OpenArchive(file_name, archive, layout);
    if (!check.error.empty())
        return check;
    std::uint64_t total_bytes = 0;
    for (const EntryPlan::Step& step : EntryPlan::Make(archive, layout.refused, total_bytes))
        check.holds_video = check.holds_video || (step.video && step.skip_reason.empty());
    return check;
}

// Expects first to be no larger than the list, as resize would otherwise add empty paths; callers
// pass 0 or a size noted earlier in the same load.
void VideoSet::DeleteExtractedFrom(std::size_t first) {
    for (std::size_t i = first; i < ExtractedFiles.size(); ++i)
        DeleteExtracted(ExtractedFiles[i]);
    ExtractedFiles.resize(first);
}

void VideoSet::DeleteExtracted(const std::string& path) {
    // Through the folder's handle: a link put in place of the folder or of the temp folder
    // since the load cannot send the delete elsewhere.
    const std::size_t cut = path.rfind(kSeparator);
    // The part before the last separator must be exactly the current TempFolder. Paths recorded in
    // a folder that has since been replaced are passed over, as their bare names may belong to
    // other files in the new one.
    if (!Folder || cut == std::string::npos || path.compare(0, cut, TempFolder) != 0)
        return;
    const std::string error = Folder->Delete(path.substr(cut + 1));
    if (error.empty())
        LogText("Deleted " + LogSafeText(path));
    else
        LogText("Could not delete " + LogSafeText(path) + ": " + error);
}
