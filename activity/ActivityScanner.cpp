/*
 * Scans the files of a set on one job thread, which tries the cache, measures lengths, runs the
 * coarse and the fine pass and saves the result, in that order. Each step spreads its items over
 * workers and joins them before the next begins, so what the length step writes can be read later
 * without a lock. Measurements go straight into the shared map, while progress and problems are
 * gathered under mutex_. A single cancel flag is tested between items and handed to every scan.
 */
#include "ActivityScanner.h"

#include "ActivityStore.h"
#include "BackgroundPriority.h"
#include "ChannelScan.h"
#include "LogSafeText.h"
#include "Logger.h"
#include "MediaProbe.h"
#include "ThreadName.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <numeric>

namespace {

// The coarse pass decodes a picture a second or so, the fine pass all of them.
constexpr double kCoarseShare = 0.1;

void log(const QString& text) {
    LogText(LogSafeText(text.toStdString()));
}

} // namespace

ActivityScanner::ActivityScanner(std::vector<std::string> files, std::shared_ptr<ActivityMap> map,
                                 Options options, Callbacks callbacks)
    : files_(std::move(files)), map_(std::move(map)), options_(std::move(options)),
      callbacks_(std::move(callbacks)), durations_s_(files_.size(), 0.0),
      readable_(files_.size(), 0), file_sizes_(files_.size(), 0),
      coarse_reached_(files_.size(), 0.0) {
    report_.problems.resize(files_.size());
    // Started in the body, when all members exist and each channel has its slot for a problem,
    // because run() uses them at once.
    thread_ = std::thread([this] { run(); });
}

ActivityScanner::~ActivityScanner() {
    // Set before cancelling, so that a job stopped by this cancel also sees it and does not call
    // finished on an owner that is going away. The destructor must not run on one of the job's own
    // threads, which could not join itself.
    destroying_.store(true);
    cancel();
    thread_.join();
}

void ActivityScanner::cancel() {
    cancel_.store(true);
}

void ActivityScanner::run() {
    ThreadName::setCurrent("activity");
    // Taken before anything is measured, as cached() compares them and keep() stores them. A file
    // that grows during the scan is thus kept under its old size and no longer matches next time.
    // A size that cannot be read counts as 0.
    for (std::size_t i = 0; i < files_.size(); ++i) {
        std::error_code error;
        const auto size = std::filesystem::file_size(files_[i], error);
        file_sizes_[i] = error ? 0 : static_cast<std::uint64_t>(size);
    }
    if (!cached()) {
        // At the usual priority: the probe's budget is wall-clock time, which a thread of the
        // idle class spends waiting for a core whenever the machine is busy.
        measureDurations();
        // This thread does a share of the work in both passes, so it is lowered as well as the
        // helpers.
        BackgroundPriority::lowerCurrentThread();
        if (options_.coarse_pass && !cancel_.load())
            onWorkers(files_.size(), true, [this](std::size_t channel) {
                if (!readable_[channel])
                    return;
                ChannelScan scan(
                    files_[channel], channel, *map_, cancel_,
                    [this, channel](double reached_s) { advanceCoarse(channel, reached_s); },
                    publisher(channel));
                notePassed(channel, scan.coarse().problem);
                // Infinity marks the channel as finished even if its scan failed or ended short of
                // the probed length. The progress sum caps it at that length.
                advanceCoarse(channel, std::numeric_limits<double>::infinity());
            });
        // Items are whole stretches here, so several workers may be reading different parts of one
        // channel; progress is therefore kept per stretch.
        if (!cancel_.load())
            onWorkers(stretches_.size(), true, [this](std::size_t index) {
                const Stretch& stretch = stretches_[index];
                const std::size_t channel = stretch.channel;
                ChannelScan scan(
                    files_[channel], channel, *map_, cancel_,
                    [this, index](double reached_s) { advanceFine(index, reached_s); },
                    publisher(channel));
                notePassed(channel, scan.fine(stretch.from_s, stretch.to_s).problem);
                advanceFine(index, std::numeric_limits<double>::infinity());
            });
        if (!cancel_.load())
            keep();
    }
    if (destroying_.load())
        return;
    Report report;
    {
        // Copied under the lock so that finished runs without it.
        std::lock_guard lock(mutex_);
        report = report_;
    }
    report.cancelled = cancel_.load();
    if (callbacks_.finished)
        callbacks_.finished(report);
}

// Takes no lock, so scans on several workers may call updated at the same time.
ChannelScan::Published ActivityScanner::publisher(std::size_t channel) const {
    return [this, channel](double from_s, double to_s) {
        if (callbacks_.updated)
            callbacks_.updated(channel, from_s, to_s);
    };
}

bool ActivityScanner::cached() {
    if (options_.data_folder.isEmpty() || options_.identity.isEmpty())
        return false;
    QString problem;
    auto channels =
        ActivityStore(options_.data_folder).load(options_.identity, file_sizes_, problem);
    // A cache that merely does not exist leaves problem empty and leads quietly to a scan. One
    // that was refused is logged and reported, and then the set is scanned too.
    if (!problem.isEmpty()) {
        log("Activity measured again: " + problem);
        std::lock_guard lock(mutex_);
        report_.cache_problem = problem;
    }
    if (!channels)
        return false;
    map_->assign(std::move(*channels));
    {
        std::lock_guard lock(mutex_);
        report_.from_cache = true;
    }
    // The condition includes the callback, so the loop ends at once when none is set. The infinite
    // end stands for the whole channel.
    for (std::size_t channel = 0; channel < files_.size() && callbacks_.updated; ++channel)
        callbacks_.updated(channel, 0.0, std::numeric_limits<double>::infinity());
    if (callbacks_.progress)
        callbacks_.progress(1.0);
    return true;
}

// Returns only when every helper is joined, which the references captured by worker depend on.
// After a cancel, items already begun are finished and the others are not started.
void ActivityScanner::onWorkers(std::size_t count, bool lowest,
                                const std::function<void(std::size_t)>& work) {
    std::atomic<std::size_t> next{0};
    const auto worker = [&] {
        ThreadName::setCurrent("activity");
        if (lowest)
            BackgroundPriority::lowerCurrentThread();
        // The shared counter gives each index to exactly one worker, in rising order, so earlier
        // items begin first.
        for (std::size_t i = next++; i < count && !cancel_.load(); i = next++)
            work(i);
    };
    // The calling thread is one of the workers: 4 threads for 2 items become 2, that is one
    // helper. A setting of 0 still gives one worker.
    const std::size_t threads =
        std::clamp<std::size_t>(options_.threads, 1, std::max<std::size_t>(1, count));
    std::vector<std::thread> helpers;
    for (std::size_t i = 1; i < threads; ++i)
        helpers.emplace_back(worker);
    worker();
    for (std::thread& helper : helpers)
        helper.join();
}

// Probes all files, then cuts the readable ones into the stretches of the fine pass. Stretches are
// a whole number of bins long, at least one, so that neighbours meet on a bin's edge: 60 s is 240
// bins of 0.25 s.
void ActivityScanner::measureDurations() {
    onWorkers(files_.size(), false, [this](std::size_t channel) {
        const MediaProbe::Result probe = MediaProbe().Probe(files_[channel]);
        if (!probe.ok) {
            // The channel keeps length 0 and stays unreadable, so both passes skip it and it adds
            // nothing to the progress total.
            notePassed(channel, probe.error);
            return;
        }
        durations_s_[channel] = probe.duration_s;
        // The flags are chars because workers set neighbouring ones at the same time; the packed
        // bits of a vector<bool> would share memory and race.
        readable_[channel] = 1;
        map_->extend(channel, probe.duration_s);
    });
    // Every channel's first minute, then every channel's second, so the whole set fills in from
    // its start.
    const double step_s =
        std::max(ChannelActivity::kBin_s, std::round(options_.stretch_s / ChannelActivity::kBin_s) *
                                              ChannelActivity::kBin_s);
    const double longest_s = std::accumulate(durations_s_.begin(), durations_s_.end(), 0.0,
                                             [](double a, double b) { return std::max(a, b); });
    // At least one round, so that a readable channel of unknown length still gets a stretch.
    const auto rounds = static_cast<std::size_t>(std::max(1.0, std::ceil(longest_s / step_s)));
    for (std::size_t round = 0; round < rounds; ++round)
        for (std::size_t channel = 0; channel < files_.size(); ++channel) {
            const double duration_s = durations_s_[channel];
            const double from_s = double(round) * step_s;
            // A channel of unknown length gets a single stretch in the first round. A channel of
            // 120 s gets those from 0 and 60 but none from 120.
            if (!readable_[channel] || (duration_s <= 0.0 ? round > 0 : from_s >= duration_s))
                continue;
            // The last stretch reads to the end of the file, wherever it turns out to be.
            const bool last = duration_s <= 0.0 || from_s + step_s >= duration_s;
            // With steps of 60 s, a channel of 150 s gives 0 to 60, 60 to 120 and 120 to infinity.
            stretches_.push_back(
                {channel, from_s,
                 last ? std::numeric_limits<double>::infinity() : from_s + step_s});
        }
    std::lock_guard lock(mutex_);
    // Indexed like stretches_, so it is sized once that list is complete and before any scan
    // reports.
    fine_reached_.assign(stretches_.size(), 0.0);
}

// An empty problem means success. Only a channel's first problem is kept and logged, since the
// coarse pass and each stretch may fail for the same reason.
void ActivityScanner::notePassed(std::size_t channel, const std::string& problem) {
    if (problem.empty())
        return;
    std::lock_guard lock(mutex_);
    if (report_.problems[channel].empty()) {
        report_.problems[channel] = problem;
        log(QString("Activity of channel %1 not measured: %2")
                .arg(channel + 1)
                .arg(QString::fromStdString(problem)));
    }
}

void ActivityScanner::advanceCoarse(std::size_t channel, double reached_s) {
    std::lock_guard lock(mutex_);
    // The maximum keeps a late or repeated report from moving progress backwards.
    coarse_reached_[channel] = std::max(coarse_reached_[channel], reached_s);
    reportProgressLocked();
}

void ActivityScanner::advanceFine(std::size_t stretch, double reached_s) {
    std::lock_guard lock(mutex_);
    fine_reached_[stretch] = std::max(fine_reached_[stretch], reached_s);
    reportProgressLocked();
}

// The caller holds mutex_, which makes the progress calls come one at a time; a slow callback
// therefore holds up every worker that reports. For one channel of 100 s with the coarse pass done
// and 50 s of the fine pass, done is 0.1 * 100 + 0.9 * 50 = 55, so the fraction is 0.55.
void ActivityScanner::reportProgressLocked() {
    double total_s = 0.0;
    double done = 0.0;
    for (std::size_t channel = 0; channel < files_.size(); ++channel) {
        total_s += durations_s_[channel];
        if (options_.coarse_pass)
            done += kCoarseShare * std::min(coarse_reached_[channel], durations_s_[channel]);
    }
    const double fine_share = options_.coarse_pass ? 1.0 - kCoarseShare : 1.0;
    for (std::size_t i = 0; i < stretches_.size(); ++i) {
        const Stretch& stretch = stretches_[i];
        // The last stretch ends at infinity, so the probed length bounds it. The inner max keeps
        // the upper limit of the clamp from falling below 0, which std::clamp does not allow.
        const double end_s = std::min(stretch.to_s, durations_s_[stretch.channel]);
        done += fine_share * std::clamp(fine_reached_[i] - stretch.from_s, 0.0,
                                        std::max(0.0, end_s - stretch.from_s));
    }
    const double fraction = total_s > 0.0 ? std::min(1.0, done / total_s) : 0.0;
    // Lets through steps of at least a percent, and also the last one when it is smaller, as from
    // 0.995 to 1.
    if (fraction < reported_ + 0.01 && !(fraction >= 1.0 && reported_ < 1.0))
        return;
    reported_ = fraction;
    if (callbacks_.progress && !cancel_.load())
        callbacks_.progress(fraction);
}

void ActivityScanner::keep() {
    if (options_.data_folder.isEmpty() || options_.identity.isEmpty())
        return;
    {
        // A channel that could not be read is measured again next time, when it may be.
        std::lock_guard lock(mutex_);
        for (const std::string& problem : report_.problems)
            if (!problem.empty())
                return;
    }
    // Works on a copy without holding mutex_, so the map can be read while the file is written. A
    // failure is only noted in the report; the measured map stays as it is.
    const QString problem =
        ActivityStore(options_.data_folder).save(options_.identity, map_->copy(), file_sizes_);
    if (problem.isEmpty())
        return;
    log("Activity not kept: " + problem);
    std::lock_guard lock(mutex_);
    report_.cache_problem = problem;
}
