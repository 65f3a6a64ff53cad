/*
 * Workers claim files through a shared counter, the reference first. Whoever takes the reference
 * builds the alignment from its sound and publishes it; the others read their own file, wait for
 * that, then match against it. Results gather in report_ under mutex_, while progress has a mutex
 * of its own. Once the workers are joined, run hands the report to the finished callback.
 */
#include "SoundAligner.h"

#include "SoundAlignment.h"
#include "SoundReader.h"
#include "ThreadName.h"

#include <algorithm>
#include <exception>
#include <numeric>

namespace {

// Reading takes nearly all the time; matching the rest.
constexpr double kReadShare = 0.9;

// An outcome other than these two keeps SoundMatch's default verdict, which the callers refine.
SoundMatch verdictOf(const SoundReader::Sound& sound) {
    SoundMatch match;
    if (sound.outcome == SoundReader::Outcome::NoSound)
        match.verdict = SoundMatch::Verdict::NoSound;
    if (sound.outcome == SoundReader::Outcome::Unreadable) {
        match.verdict = SoundMatch::Verdict::Unreadable;
        match.problem = sound.problem;
    }
    return match;
}

} // namespace

SoundAligner::SoundAligner(std::vector<std::string> files, int reference, Options options,
                           Callbacks callbacks)
    : files_(std::move(files)), reference_(static_cast<std::size_t>(reference)), options_(options),
      callbacks_(std::move(callbacks)), order_(files_.size()), shares_(files_.size(), 0.0) {
    std::iota(order_.begin(), order_.end(), std::size_t(0));
    // Moves the reference to the front and keeps the rest in order: with 4 files and reference 2,
    // the order is 2, 0, 1, 3.
    if (reference_ < order_.size())
        std::rotate(order_.begin(), order_.begin() + static_cast<std::ptrdiff_t>(reference_),
                    order_.begin() + static_cast<std::ptrdiff_t>(reference_) + 1);
    report_.channels.resize(files_.size());
    for (std::size_t i = 0; i < files_.size(); ++i)
        report_.channels[i].index = static_cast<int>(i);
    // A negative reference was cast to a huge index, so it lands here too. No worker would then
    // reach readReference, and without reference_done_ the others would wait until cancelled.
    if (reference_ >= files_.size()) {
        // No reference to match against: every channel is read only to tell whether it has sound.
        alignment_ = std::make_unique<SoundAlignment>(std::span<const float>(), 0.0);
        reference_done_ = true;
    }
    // Started last, since run uses the members filled above at once.
    thread_ = std::thread([this] { run(); });
}

SoundAligner::~SoundAligner() {
    // Set before cancelling, so that run sees it once the workers stop and skips finished. The
    // join means this must not run on the job's own threads, and so not from a callback.
    destroying_.store(true);
    cancel();
    thread_.join();
}

void SoundAligner::cancel() {
    {
        // Under the lock, so a worker about to wait for the reference sees it.
        std::lock_guard lock(mutex_);
        cancel_.store(true);
    }
    reference_read_.notify_all();
}

void SoundAligner::run() {
    ThreadName::setCurrent("sound align");
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // This thread is a worker as well: 8 cores and 3 files give 3 workers, of which 2 are helpers.
    const std::size_t workers =
        std::min<std::size_t>(options_.workers > 0 ? options_.workers : cores, files_.size());
    std::vector<std::thread> helpers;
    for (std::size_t i = 1; i < workers; ++i)
        helpers.emplace_back([this] {
            ThreadName::setCurrent("sound align");
            work();
        });
    work();
    for (std::thread& helper : helpers)
        helper.join();
    if (destroying_.load())
        return;
    // Moved out so that finished is called without mutex_ held.
    Report report;
    {
        std::lock_guard lock(mutex_);
        report = std::move(report_);
    }
    report.cancelled = cancel_.load();
    if (report.cancelled)
        report.channels.clear();
    if (callbacks_.finished)
        callbacks_.finished(report);
}

void SoundAligner::work() {
    // The atomic counter gives each file to one worker. The reference is claimed first, so a
    // worker waiting for it always waits on another thread; a lone worker has finished it before
    // taking the next file.
    for (std::size_t taken = next_++; taken < order_.size() && !cancel_.load(); taken = next_++) {
        const std::size_t file = order_[taken];
        if (file == reference_) {
            readReference();
            continue;
        }
        SoundMatch match = matchChannel(file);
        std::lock_guard lock(mutex_);
        report_.channels[file].match = std::move(match);
    }
}

void SoundAligner::readReference() {
    SoundMatch match;
    std::vector<float> samples;
    try {
        SoundReader::Sound sound =
            SoundReader::read(files_[reference_], SoundAlignment::kRate_hz, options_.length_s,
                              cancel_, [this](double share) { advance(reference_, share); });
        match = verdictOf(sound);
        // Heard only above the band, it gives nothing to match the others against.
        if (SoundAlignment::onlyAboveBand(sound.samples, sound.level_rms))
            match.verdict = SoundMatch::Verdict::NothingToCompare;
        else
            samples = std::move(sound.samples);
    } catch (const std::exception& error) {
        match.verdict = SoundMatch::Verdict::Unreadable;
        match.problem = error.what();
    }
    std::unique_ptr<SoundAlignment> alignment;
    try {
        alignment = std::make_unique<SoundAlignment>(samples, options_.max_lag_s);
    } catch (const std::exception& error) {
        match.verdict = SoundMatch::Verdict::Unreadable;
        match.problem = error.what();
    }
    // An empty alignment stands in for one that could not be built, so that alignment_ is not null
    // once reference_done_ is set.
    if (!alignment)
        alignment = std::make_unique<SoundAlignment>(std::span<const float>(), 0.0);
    if (match.verdict == SoundMatch::Verdict::NoClearMatch) // read, and not cut short
        match.verdict =
            alignment->hasSound() ? SoundMatch::Verdict::Matched : SoundMatch::Verdict::NoSound;
    match.confidence = match.verdict == SoundMatch::Verdict::Matched ? 1.0 : 0.0;
    {
        // Alignment and flag change in one locked step, so a waiter that sees the flag can use the
        // alignment.
        std::lock_guard lock(mutex_);
        alignment_ = std::move(alignment);
        reference_done_ = true;
        report_.channels[reference_].match = std::move(match);
    }
    reference_read_.notify_all();
    advance(reference_, 1.0);
}

SoundMatch SoundAligner::matchChannel(std::size_t file) {
    SoundMatch match;
    try {
        const SoundReader::Sound sound =
            SoundReader::read(files_[file], SoundAlignment::kRate_hz, options_.length_s, cancel_,
                              [this, file](double share) { advance(file, share * kReadShare); });
        match = verdictOf(sound);
        if (sound.outcome == SoundReader::Outcome::Read &&
            SoundAlignment::onlyAboveBand(sound.samples, sound.level_rms)) {
            match.verdict = SoundMatch::Verdict::NothingToCompare;
        } else if (sound.outcome == SoundReader::Outcome::Read) {
            std::unique_lock lock(mutex_);
            // Cancelling must end the wait too, as the reference may then never be taken.
            reference_read_.wait(lock, [this] { return reference_done_ || cancel_.load(); });
            // Matching runs unlocked, so several workers can match at once; alignment_ no longer
            // changes after reference_done_ is set.
            lock.unlock();
            if (!cancel_.load())
                match = alignment_->match(sound.samples);
        }
    } catch (const std::exception& error) {
        match = SoundMatch();
        match.verdict = SoundMatch::Verdict::Unreadable;
        match.problem = error.what();
    }
    // Reached after a failure too, so that an unreadable file does not keep the total below 1.
    advance(file, 1.0);
    return match;
}

// The total is the mean of all files' shares: one of 4 files read to its end, at 0.9, gives 0.225.
// The progress callback runs under progress_mutex_, which keeps its calls one at a time and
// rising; it may call cancel, which takes only mutex_.
void SoundAligner::advance(std::size_t file, double share) {
    std::lock_guard lock(progress_mutex_);
    shares_[file] = std::max(shares_[file], share);
    const double total =
        std::accumulate(shares_.begin(), shares_.end(), 0.0) / double(shares_.size());
    // After 0.42 was reported, 0.425 is held back and 0.44 goes out; the final 1.0 goes out
    // however small the step.
    if (total < reported_ + 0.01 && total < 1.0)
        return;
    // Keeps a total of 1.0 from being reported twice.
    if (total <= reported_)
        return;
    reported_ = total;
    if (callbacks_.progress && !cancel_.load())
        callbacks_.progress(total);
}
