// Exports a range of a set as evidence: every channel's native copy (and on request a processed
// one), the hashes of the set, the sources and every output, and the manifest; all of it written
// into a hidden folder beside the destination that takes the destination's name only once every
// file is on the disk, so a cancel, a failure, a full disk or a crash leave nothing half-written.
// The space needed is checked first. Sources and the set's file are only read.
// run() blocks: call it on a thread of its own (never the window's); it spreads the channels over
// threads of its own. cancel() is thread-safe; one run per job.
#pragma once

#include "ExportRequest.h"

#include <atomic>
#include <cstdint>
#include <functional>

class ExportJob {
public:
    // How far the export has come, 0 to 1: called from the job's threads, one call at a time,
    // each with a fraction no smaller than the one before.
    using Progress = std::function<void(double fraction)>;

    explicit ExportJob(ExportRequest request);

    ExportResult run(const Progress& progress = {});
    // Stops the export at its next packet or chunk; run() then returns Cancelled.
    void cancel() {
        cancelled_.store(true);
        stop_.store(true);
    }

    // The bytes the export will write at most, from the sources' sizes and lengths.
    static std::uint64_t EstimateBytes(const ExportRequest& request);
    // "Not enough space to export <set>: 42 MB needed, 20 MB free": what is needed rounded up,
    // what is free rounded down, so that the first always shows larger.
    static QString NoSpaceMessage(const QString& set_name, std::uint64_t needed_bytes,
                                  std::uint64_t free_bytes);

private:
    ExportRequest request_;
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> stop_{false}; // cancelled, or a channel failed: every thread stops
};
