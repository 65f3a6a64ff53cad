// Copies the packets of one channel's range without decoding them into a new file of the
// channel's own container family, from the key frame at or before the range's first picture;
// where the container has edit lists the pictures before the range are hidden, elsewhere they
// stay and are counted. Reproducible: the same range gives the same bytes. Only reads the
// recording. Not thread-safe: one copy per thread.
#pragma once

#include "CopyFacts.h"
#include "ExportRequest.h"
#include "StagingFolder.h"

#include <QString>
#include <atomic>
#include <functional>

class NativeCopy {
public:
    using Progress = std::function<void(double fraction)>;

    // Writes stem plus the family's extension into folder: the range from in_s to out_s of the
    // channel's own time. progress, when given, hears how far it has come.
    static CopyOutcome Write(const ExportChannel& channel, double in_s, double out_s,
                             const StagingFolder& folder, const QString& stem,
                             const std::atomic<bool>& cancel, const Progress& progress);
};
