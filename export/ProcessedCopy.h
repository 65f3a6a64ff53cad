// Decodes one channel's range and encodes it again into MP4, exactly its pictures from the one
// shown at the range's start to the last one starting at or before its end, at their own times:
// H.264 (libx264) where FFmpeg has it, MPEG-4 Part 2 otherwise; on request with the channel's
// name, the grid time and the frame number burnt in. The pictures only: the sound stays in the
// native copy. Only reads the recording. Not thread-safe: one copy per thread.
#pragma once

#include "CopyFacts.h"
#include "ExportRequest.h"
#include "StagingFolder.h"

#include <QString>
#include <atomic>
#include <functional>

class ProcessedCopy {
public:
    using Progress = std::function<void(double fraction)>;
    static constexpr const char* kExtension = ".mp4";

    // Writes stem plus kExtension into folder: the range from in_s to out_s of the channel's own
    // time. burn_in needs BurnIn::Available().
    static CopyOutcome Write(const ExportChannel& channel, double in_s, double out_s,
                             const StagingFolder& folder, const QString& stem, bool burn_in,
                             const std::atomic<bool>& cancel, const Progress& progress);
};
