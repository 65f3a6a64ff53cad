// The sets the grid benchmarks play: one generated camera-like file of a size, given to every cell,
// and the names that choose them on the command line. Thread-safe: calls share no state.
#pragma once

#include "Footage.h"
#include "VideoSet.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <optional>
#include <span>

struct BenchSet {
    const char* name;  // as --sets names it
    const char* label; // as the figures name it
    int width;
    int height;
    int video_kbps;
    int channels;
};

// The names of the sets, comma-separated, for the usage text.
QString benchSetNames(std::span<const BenchSet> sets);

// The set's channel file in folder, made from footage at the set's size and bitrate (once per
// size: sets of one size share it); an empty file name when it cannot be made (the reason
// printed).
VideoChannel benchSetChannel(const BenchSet& set, const QTemporaryDir& folder,
                             benchsupport::FootageSpec footage);

// The same for a set among those chosen on the command line (none chosen: every set); an empty
// file name for one not chosen, too.
VideoChannel chosenSetChannel(const BenchSet& set, const QStringList& chosen,
                              const QTemporaryDir& folder, benchsupport::FootageSpec footage);

// Footage kept in folder between runs of the benchmark, under a name that tells it apart from
// footage of another kind or length (made there first when it is not), measured; nothing when
// either fails (the reason printed as the benchmark's error).
std::optional<VideoChannel> cachedFootage(const QString& folder,
                                          const benchsupport::FootageSpec& footage);

// Makes footage into path and measures the file; nothing when either fails (the reason printed as
// the benchmark's error).
std::optional<VideoChannel> madeFootage(const QString& path,
                                        const benchsupport::FootageSpec& footage);

// The file at path as a channel, measured as the video set measures it; nothing when it cannot be
// (the reason printed as the benchmark's error).
std::optional<VideoChannel> measuredChannel(const QString& path);
