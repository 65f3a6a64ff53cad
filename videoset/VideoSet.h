// The video set that the viewer opens: one recording (a .wmv, .mp4, .mkv, ... file), several
// recordings or a folder of them used where they are, or the recordings of a .zip extracted into
// this viewer's own folder inside the temp folder; each channel measured, with the largest size
// and duration over all channels. Not thread-safe: one thread at a time; only the cancel flag
// given to Load may be set from another thread.
#pragma once

#include "ChannelNames.h"
#include "LoosePlan.h"
#include "VideoChannel.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class ExtractFolder;
class VideoEdit;

enum class LoadResult : std::uint8_t {
    LoadOk = 0,         // read; it may hold zero channels
    LoadOpenFailed = 1, // the file cannot be opened or holds no readable video
    LoadUnsupported = 2,
    LoadCancelled = 3,   // stopped through the cancel flag; nothing of it is left on disk
    LoadNoSpace = 4,     // the channels would not fit on the disk: see GetShortfall
    LoadCannotWrite = 5, // the temp folder cannot be made or used: see GetShortfall
};

// Why the last load could not extract: the folder, and for LoadNoSpace the figures.
struct LoadShortfall {
    std::string folder;
    std::uint64_t needed_bytes = 0;
    std::uint64_t free_bytes = 0;
};

// True when the name's extension (after its last dot, in its last path component) is a channel
// format's (ChannelFormats), in any case.
bool IsSupportedVideoName(const std::string& name);

// A channel's name for people, as its cell's label and its saved pictures give it: the last path
// component of its file name, without its channel format's extension (in any case).
std::string ChannelName(const std::string& file_name);

// What an archive's directory tells before anything is extracted: error says why the archive
// cannot be opened (empty when it can); holds_video, that it names a video entry to extract.
struct ArchiveCheck {
    std::string error;
    bool holds_video = false;
};

// Bytes extracted so far and bytes to extract in all, as declared by the archive; for recordings
// used where they are, the bytes of those measured so far and of all of them.
using LoadProgress = std::function<void(std::uint64_t done_bytes, std::uint64_t total_bytes)>;

class VideoSet {
public:
    VideoSet();
    // Clears the set and removes this viewer's folder.
    ~VideoSet();
    VideoSet(const VideoSet&) = delete;
    VideoSet& operator=(const VideoSet&) = delete;

    void SetDataFolder(const std::string& folder);
    // Not owned; must outlive every Load.
    void SetVideoEdit(VideoEdit* edit);
    VideoEdit* GetVideoEdit() const { return Edit; }

    // Reads a set and appends its channels; the caller clears the set first. progress is called
    // while archive entries are extracted; a set cancel flag stops the load between two chunks.
    LoadResult Load(const std::string& file_name, const LoadProgress& progress = {},
                    const std::atomic<bool>* cancel = nullptr);
    // Reads the recordings named as one set, in the order given, or, when the one path is a
    // folder, the recordings in it (LoosePlan says which, in which order); one path that is a file
    // is read as Load reads it. Recordings are used where they are, never copied, written or
    // deleted. Appends their channels; the caller clears the set first.
    LoadResult LoadFiles(const std::vector<std::string>& paths, const LoadProgress& progress = {},
                         const std::atomic<bool>* cancel = nullptr);
    // Deletes the extracted files and empties Channels; the viewer's folder stays for the next
    // archive.
    void Clear();
    // Gives every channel its Name, told apart from the others'; done by every load, and for a
    // set whose channels were filled in by hand.
    void NameChannels();
    // Takes over the channels of other, a set read from recordings where they lie (nothing
    // extracted), and empties it; this set was cleared first. A set can so be read beside the one
    // on show, and replace it only once it has been read.
    void TakeChannels(VideoSet& other);

    // Reads the directory of the archive at file_name, writing nothing.
    static ArchiveCheck CheckArchive(const std::string& file_name);

    // Removes what viewers that are no longer running left in the temp folder of data_folder.
    static void RemoveLeftovers(const std::string& data_folder);

    // This viewer's folder inside the temp folder; empty until the first archive is read.
    const std::string& GetTempFolder() const { return TempFolder; }
    const std::vector<std::string>& GetExtractedFiles() const { return ExtractedFiles; }
    // Set by a load that returned LoadNoSpace or LoadCannotWrite.
    const LoadShortfall& GetShortfall() const { return Shortfall; }

    // Largest values over Channels, each on its own; recomputed after every successful read.
    double MaxDuration = 0.0;
    std::int32_t MaxWidth = 0;
    std::int32_t MaxHeight = 0;
    std::vector<VideoChannel> Channels; // in load order

private:
    LoadResult ReadWmv(const std::string& file_name);
    // what: the set as the log names it; kind: "folder" or "files".
    LoadResult ReadLoose(const std::vector<LoosePlan::Step>& steps, const std::string& what,
                         const std::string& kind, const LoadProgress& progress,
                         const std::atomic<bool>* cancel);
    LoadResult ReadZip(const std::string& file_name, const LoadProgress& progress,
                       const std::atomic<bool>* cancel);
    bool MakeTempFolder();
    // source: where the channel at path comes from (VideoChannel::Source).
    bool AddChannel(const std::string& path, const std::string& source);
    void UpdateMaxima();
    // Deletes ExtractedFiles from index first on and forgets them.
    void DeleteExtractedFrom(std::size_t first);
    void DeleteExtracted(const std::string& path);

    std::string DataFolder;
    std::string TempFolder; // empty until the first archive is read, afterwards never emptied
    VideoEdit* Edit = nullptr;
    std::vector<std::string> ExtractedFiles; // in extraction order
    std::unique_ptr<ExtractFolder> Folder;   // made at the first archive, held until destruction
    ChannelNames Names;                      // of the files in Folder since the last Clear
    LoadShortfall Shortfall;
};
