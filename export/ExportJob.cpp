/*
 * Turns one request into a folder of copies with a manifest. run() weighs every part of the work
 * by its bytes, compares the space needed with the space free, then lets a pool of workers draw
 * channels from a shared counter. Each worker hashes a source, copies it into the staging folder,
 * reads the copies back for their hashes and fills that channel's own ChannelWork. The workers
 * share stop_, which cancel() or a failed channel sets, and one ProgressSum. Once they have
 * joined, run() settles the outcome, writes the manifests and, last, commits the staging folder.
 */
#include "ExportJob.h"

#include "BurnIn.h"
#include "ExportManifest.h"
#include "ExportNames.h"
#include "FileHash.h"
#include "LogSafeText.h"
#include "Logger.h"
#include "MediaProbe.h"
#include "NativeCopy.h"
#include "ProcessedCopy.h"
#include "StagingFolder.h"
#include "UsableCores.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <mutex>
#include <sys/statvfs.h>
#include <thread>
#include <vector>

namespace {

// A native copy starts at a key frame before the range: recorders put one at least this often.
constexpr double kLeadAllowance_s = 10.0;
// H.264 at the processed copy's quality stays below this, even for noisy pictures.
constexpr double kProcessedBitsPerPixel = 0.3;
// What a container adds to its packets, and what the manifests take.
constexpr std::uint64_t kFileOverheadBytes = 256 * 1024;
constexpr std::uint64_t kManifestBytes = 1024 * 1024;
// The fraction reported moves on in steps of at least this, so the window is not flooded.
constexpr double kProgressStep = 0.001;

void Log(const QString& text) {
    LogText(LogSafeText(text.toStdString()));
}

bool IsNoSpace(int error) {
    return error == ENOSPC || error == EDQUOT;
}

struct ChannelEstimate {
    std::uint64_t source_bytes = 0;
    std::uint64_t native_bytes = 0;
    std::uint64_t processed_bytes = 0;
};

ChannelEstimate Estimate(const ExportChannel& channel, const ExportRequest& request) {
    ChannelEstimate estimate;
    estimate.source_bytes = static_cast<std::uint64_t>(
        std::max<qint64>(0, QFileInfo(QFile::decodeName(channel.file.c_str())).size()));
    const MediaProbe::Result probe = MediaProbe().Probe(channel.file);
    const double span_s = std::max(0.0, request.out_s - request.in_s);
    // The share of the file that the range and its lead take: 20 s out of 60 s gives (20 + 10) /
    // 60, half the file's bytes. A file whose length is unknown counts in full, which errs towards
    // too much space.
    const double share = probe.ok && probe.duration_s > 0.0
                             ? std::min(1.0, (span_s + kLeadAllowance_s) / probe.duration_s)
                             : 1.0;
    if (request.native)
        estimate.native_bytes = static_cast<std::uint64_t>(
                                    std::ceil(static_cast<double>(estimate.source_bytes) * share)) +
                                kFileOverheadBytes;
    if (request.processed) {
        const double rate_hz = probe.frame_rate_hz > 0.0 ? probe.frame_rate_hz : 25.0;
        const double pixels = static_cast<double>(probe.width_px) * probe.height_px;
        // For 1920 x 1080 at 25 Hz and a 9 s range, the extra second makes 10 s: 2,073,600 x 250 x
        // 0.3 / 8 gives 19,440,000 bytes before the overhead.
        estimate.processed_bytes =
            static_cast<std::uint64_t>(
                std::ceil(pixels * rate_hz * (span_s + 1.0) * kProcessedBitsPerPixel / 8.0)) +
            kFileOverheadBytes;
    }
    return estimate;
}

// The space free to the user in folder, or in the nearest folder above it that exists.
std::uint64_t FreeBytes(const QString& folder) {
    QString at = QFileInfo(folder).absoluteFilePath();
    while (!QFileInfo::exists(at) && QFileInfo(at).absolutePath() != at)
        at = QFileInfo(at).absolutePath();
    struct statvfs info {};
    if (::statvfs(QFile::encodeName(at).constData(), &info) != 0)
        return 0;
    return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

// The parts of an export, each weighed by the bytes it reads or writes, summed into one fraction
// that only grows.
class ProgressSum {
public:
    // done_ takes its size from weights_, not from the parameter just moved from, so weights_ has
    // to stay declared before it. progress is kept by reference and must outlive this object.
    ProgressSum(std::vector<std::uint64_t> weights, const ExportJob::Progress& progress)
        : weights_(std::move(weights)), done_(weights_.size()), progress_(progress) {
        for (const std::uint64_t weight : weights_)
            total_ += static_cast<double>(weight);
    }

    void set(std::size_t part, double fraction) {
        const double done = std::clamp(fraction, 0.0, 1.0) * static_cast<double>(weights_[part]);
        // Several threads may be in here at once. A part's bytes only go up: the exchange is
        // retried until this value is in or a larger one is found.
        double before = done_[part].load();
        while (done > before && !done_[part].compare_exchange_weak(before, done)) {
        }
        if (!progress_ || total_ <= 0.0)
            return;
        double sum = 0.0;
        for (const std::atomic<double>& part_done : done_)
            sum += part_done.load();
        const double now = std::min(1.0, sum / total_);
        // The sum was taken without the lock, so a slower thread may bring an older, smaller one;
        // the comparison with reported_ drops it. After 0.9995 the end is less than a step away,
        // hence the separate case for 1.
        const std::lock_guard lock(mutex_);
        if (now >= reported_ + kProgressStep || (now >= 1.0 && reported_ < 1.0)) {
            reported_ = now;
            progress_(now);
        }
    }

private:
    std::vector<std::uint64_t> weights_;
    std::vector<std::atomic<double>> done_;
    const ExportJob::Progress& progress_;
    double total_ = 0.0;
    std::mutex mutex_;
    double reported_ = 0.0;
};

// What one channel came to: its manifest entry, or why it failed.
struct ChannelWork {
    ExportManifest::Channel entry;
    std::string error;
    int file_error = 0;
};

} // namespace

ExportJob::ExportJob(ExportRequest request) : request_(std::move(request)) {}

QString ExportJob::NoSpaceMessage(const QString& set_name, std::uint64_t needed_bytes,
                                  std::uint64_t free_bytes) {
    constexpr std::uint64_t kMegabyte = 1000 * 1000;
    const std::uint64_t needed_mb = (needed_bytes + kMegabyte - 1) / kMegabyte;
    return QString("Not enough space to export %1: %2 MB needed, %3 MB free")
        .arg(set_name)
        .arg(needed_mb)
        .arg(free_bytes / kMegabyte);
}

// Adds up the same figures as run() does for its space check, so the two have to change together.
std::uint64_t ExportJob::EstimateBytes(const ExportRequest& request) {
    std::uint64_t bytes = kManifestBytes;
    for (const ExportChannel& channel : request.channels) {
        const ChannelEstimate estimate = Estimate(channel, request);
        bytes += estimate.native_bytes + estimate.processed_bytes;
    }
    return bytes;
}

ExportResult ExportJob::run(const Progress& progress) {
    ExportResult result;
    const ExportRequest& r = request_;
    const auto refuse = [&](ExportOutcome outcome, const QString& message) {
        Log("Export of " + r.set_name + " not written: " + message);
        result.outcome = outcome;
        result.message = message;
        return result;
    };
    // NaN compares false with everything, so the finite checks are what stops it. Equal in and out
    // points pass: both ends belong to the range, which is then a single instant.
    if (r.channels.empty() || !std::isfinite(r.in_s) || !std::isfinite(r.out_s) ||
        r.out_s < r.in_s || (!r.native && !r.processed) || r.folder.isEmpty())
        return refuse(ExportOutcome::Failed, "Nothing to export: set an in and an out point");
    if (r.burn_in && !BurnIn::Available())
        return refuse(ExportOutcome::Failed, "Names and times can only be burnt in by the viewer");

    const QString destination = QFileInfo(r.folder).absoluteFilePath();
    const QString parent = QFileInfo(destination).absolutePath();
    Log(QString("Export of %1 from %2 to %3 into %4")
            .arg(r.set_name, QString::number(r.in_s, 'f', 3), QString::number(r.out_s, 'f', 3),
                 destination));

    // Each channel's source hash, native copy and processed copy, and the set's own hash last.
    std::vector<std::uint64_t> weights;
    std::uint64_t needed = kManifestBytes;
    // Three weights a channel, at 3 * i to 3 * i + 2, then one for the set: two channels make
    // seven, the set's at index 6. part() and the set's task count on this layout, so a copy not
    // asked for still keeps its place with weight 0.
    for (const ExportChannel& channel : r.channels) {
        const ChannelEstimate estimate = Estimate(channel, r);
        weights.insert(weights.end(),
                       {estimate.source_bytes, estimate.native_bytes, estimate.processed_bytes});
        needed += estimate.native_bytes + estimate.processed_bytes;
    }
    const QString set_path = QFileInfo(r.set_file).canonicalFilePath();
    const auto same_as_set = [&](const ExportChannel& c) {
        // canonicalFilePath() follows links and is empty for a missing file; without this test two
        // missing files would pass for the same one.
        return !set_path.isEmpty() &&
               QFileInfo(QFile::decodeName(c.file.c_str())).canonicalFilePath() == set_path;
    };
    // A set file that is itself one of the recordings is hashed once, as that channel's source: it
    // gets no weight and no task of its own.
    const bool set_is_channel = std::any_of(r.channels.begin(), r.channels.end(), same_as_set);
    const qint64 set_size = r.set_file.isEmpty() ? 0 : QFileInfo(r.set_file).size();
    weights.push_back(set_is_channel ? 0
                                     : static_cast<std::uint64_t>(std::max<qint64>(0, set_size)));

    if (const std::uint64_t free = FreeBytes(parent); needed > free) {
        LogText("Not enough space in " + LogSafeText(parent.toStdString()) + " for the export of " +
                LogSafeText(r.set_name.toStdString()) + ": " + std::to_string(needed) +
                " bytes needed, " + std::to_string(free) + " available");
        result.outcome = ExportOutcome::NoSpace;
        result.message = NoSpaceMessage(r.set_name, needed, free);
        return result;
    }

    StagingFolder staging(parent);
    if (staging.error() != 0)
        return refuse(IsNoSpace(staging.error()) ? ExportOutcome::NoSpace
                                                 : ExportOutcome::CannotWrite,
                      "Cannot write to " + parent + ": " + std::strerror(staging.error()));

    QStringList taken;
    std::vector<QString> stems;
    // Named here, before the workers start: taken is shared, and the numbers given to equal names
    // follow the channels' order.
    for (const ExportChannel& channel : r.channels)
        stems.push_back(ExportNames::ChannelStem(channel.name, r.in_s, r.out_s, taken));

    ProgressSum sum(weights, progress);
    // One slot per channel, written only by the worker that drew its index, so no lock is needed;
    // the vector must not grow while they run.
    std::vector<ChannelWork> work(r.channels.size());
    FileHash::Result set_hash;
    const auto hash_output = [&](CopyFacts& facts) {
        const FileHash::Result hash = FileHash::Sha256(staging.filePath(facts.file), &stop_);
        facts.sha256 = hash.sha256;
        facts.bytes = hash.bytes;
        return hash.error.toStdString();
    };
    const auto export_channel = [&](std::size_t i) {
        const ExportChannel& channel = r.channels[i];
        ChannelWork& w = work[i];
        w.entry.channel = channel;
        const auto part = [&](std::size_t k) {
            return [&sum, index = 3 * i + k](double fraction) { sum.set(index, fraction); };
        };
        // At least 1, so that an empty file does not divide by zero; a file grown since the
        // estimate goes past 1 and set() clamps it.
        const double source_bytes = static_cast<double>(std::max<std::uint64_t>(1, weights[3 * i]));
        const FileHash::Result source =
            FileHash::Sha256(QFile::decodeName(channel.file.c_str()), &stop_, [&](qint64 bytes) {
                part(0)(static_cast<double>(bytes) / source_bytes);
            });
        if (!source.error.isEmpty()) {
            w.error = "cannot read it: " + source.error.toStdString();
            return;
        }
        w.entry.source_sha256 = source.sha256;
        w.entry.source_bytes = source.bytes;
        // From the grid's clock to the channel's own: with start_s 2.5, grid time 10 is 7.5 here.
        // It is negative where the range begins before the channel does.
        const double in_s = r.in_s - channel.start_s;
        const double out_s = r.out_s - channel.start_s;
        // Files a copy's outcome in w: an error, no pictures, or a file with its hash. A copy that
        // cannot be read back turns into an error here. True only for a file kept.
        const auto keep = [&](CopyOutcome outcome) {
            if (outcome.error.empty() && !outcome.empty)
                outcome.error = hash_output(outcome.facts);
            w.error = outcome.error;
            w.file_error = outcome.file_error;
            w.entry.no_picture = outcome.empty;
            if (w.error.empty() && !outcome.empty)
                w.entry.files.push_back(outcome.facts);
            return w.error.empty() && !outcome.empty;
        };
        if (r.native &&
            !keep(NativeCopy::Write(channel, in_s, out_s, staging, stems[i], stop_, part(1))))
            return;
        if (r.processed)
            keep(ProcessedCopy::Write(channel, in_s, out_s, staging,
                                      ExportNames::Processed(stems[i]), r.burn_in, stop_, part(2)));
    };

    // Every channel on a thread of its own, as many at a time as the processor runs: each is
    // mostly reading and writing, the processed copies encoding.
    const std::size_t tasks = r.channels.size() + (set_is_channel ? 0 : 1);
    std::atomic<std::size_t> next{0};
    // The channel that failed first: the others it stops fail as cancelled, which says nothing.
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::atomic<std::size_t> first_failed{kNone};
    const auto worker = [&] {
        // next++ hands each index to one worker; the index after the last channel is the set's
        // file. stop_ is looked at before each task, and the tasks themselves get it too.
        for (std::size_t i = next++; i < tasks && !stop_.load(); i = next++) {
            if (i < r.channels.size()) {
                export_channel(i);
                if (!work[i].error.empty()) {
                    // Fresh each time, since a failed exchange overwrites it. first_failed is set
                    // before stop_: the other way round, a channel stopped by this one could get
                    // in first and its "cancelled" would be the reason shown.
                    std::size_t none = kNone;
                    first_failed.compare_exchange_strong(none, i);
                    stop_.store(true);
                }
            } else if (!r.set_file.isEmpty()) {
                set_hash = FileHash::Sha256(r.set_file, &stop_, [&](qint64 bytes) {
                    sum.set(weights.size() - 1,
                            static_cast<double>(bytes) /
                                static_cast<double>(std::max<qint64>(1, set_size)));
                });
            }
        }
    };
    {
        const std::size_t threads =
            std::min<std::size_t>(tasks, static_cast<std::size_t>(UsableCores::count()));
        // The jthreads join at the end of this block. Only after that are work and set_hash read
        // here, with no lock.
        std::vector<std::jthread> pool;
        for (std::size_t t = 0; t < threads; ++t)
            pool.emplace_back(worker);
    }

    // Asked first: a cancel also makes running channels fail, which would otherwise be reported as
    // an error of theirs.
    if (cancelled_.load())
        return refuse(ExportOutcome::Cancelled, "Export cancelled");
    if (const std::size_t i = first_failed.load(); i != kNone) {
        const ChannelWork& w = work[i];
        const QString reason = QString::fromStdString(w.error);
        if (IsNoSpace(w.file_error)) {
            Log("Export of " + r.set_name + " ran out of space: " + reason);
            result.outcome = ExportOutcome::NoSpace;
            result.message = NoSpaceMessage(r.set_name, needed, FreeBytes(parent));
            return result;
        }
        if (w.file_error != 0)
            return refuse(ExportOutcome::CannotWrite, "Cannot write to " + parent + ": " + reason);
        return refuse(ExportOutcome::Failed,
                      "Could not export " + r.channels[i].name + ": " + reason);
    }
    // Looked at after the channels, because a failed channel also stops this hash with an error.
    if (!set_hash.error.isEmpty())
        return refuse(ExportOutcome::Failed,
                      "Could not read " + r.set_file + ": " + set_hash.error);
    if (std::all_of(work.begin(), work.end(),
                    [](const ChannelWork& w) { return w.entry.no_picture; }))
        return refuse(ExportOutcome::Failed,
                      "No channel has a picture between the in and out points");

    QString set_sha256 = set_hash.sha256;
    // The set's own task did not run in this case, so its hash comes from the channel that is the
    // same file.
    for (const ChannelWork& w : work)
        if (set_is_channel && same_as_set(w.entry.channel))
            set_sha256 = w.entry.source_sha256;
    ExportManifest manifest(r, set_sha256, QDateTime::currentDateTimeUtc());
    for (const ChannelWork& w : work)
        manifest.add(w.entry);
    for (const auto& [name, bytes] : {std::pair{ExportNames::kManifestJson, manifest.json()},
                                      std::pair{ExportNames::kManifestText, manifest.text()}}) {
        if (const int error = staging.writeFile(name, bytes); error != 0)
            return refuse(IsNoSpace(error) ? ExportOutcome::NoSpace : ExportOutcome::CannotWrite,
                          IsNoSpace(error)
                              ? NoSpaceMessage(r.set_name, needed, FreeBytes(parent))
                              : "Cannot write to " + parent + ": " + std::strerror(error));
    }
    QStringList names;
    for (const ChannelWork& w : work)
        for (const CopyFacts& facts : w.entry.files)
            names << facts.file;
    names << ExportNames::kManifestJson << ExportNames::kManifestText;
    int error = 0;
    // commit() may settle on another name than the one asked for, such as "<name>_2", so the full
    // paths are built from what it returns.
    result.folder = staging.commit(QFileInfo(destination).fileName(), error);
    if (result.folder.isEmpty())
        return refuse(ExportOutcome::CannotWrite,
                      "Cannot write to " + parent + ": " + std::strerror(error));
    for (const QString& name : names)
        result.files.push_back(result.folder + '/' + name);
    result.outcome = ExportOutcome::Written;
    Log("Export written: " + result.folder);
    // The sum can end short of 1, as when a channel without pictures skips its processed copy. The
    // workers have joined, so this call cannot overlap theirs.
    if (progress)
        progress(1.0);
    return result;
}
