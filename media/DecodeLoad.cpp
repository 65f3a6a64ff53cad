/*
 * Turns the players' reports of lateness into a schedule of reductions ordered by time.
 * noteDecoded() feeds the ladder and, when it decides on a level, appends a change that begins a
 * little later; at() looks up the change governing an instant, and latest() the last one planned.
 * Reports, lookups and reset() share one mutex, and an atomic flag lets readers skip it while
 * nothing is scheduled.
 */
#include "DecodeLoad.h"

#include "LoadLadder.h"
#include "PictureBudget.h"

#include <algorithm>

DecodeLoad::DecodeLoad() : ladder_(std::make_unique<LoadLadder>()) {}

DecodeLoad::~DecodeLoad() = default;

DecodeLoad::Reduction DecodeLoad::reductionOf(int level) const {
    const LoadLadder::Rung rung = LoadLadder::rung(level);
    Reduction reduction;
    reduction.level = level;
    reduction.skip_loop_filter = rung.skip_loop_filter;
    reduction.key_frames_only = rung.key_frames_only;
    // Without a known frame duration both rates stay 0. Frames of 0.04 s with a divisor of 2 give
    // 25 recorded and 12.5 shown a second.
    if (rung.divisor > 1 && shortest_frame_s_ > 0.0) {
        reduction.recorded_per_s = 1.0 / shortest_frame_s_;
        reduction.pictures_per_s = reduction.recorded_per_s / rung.divisor;
    }
    return reduction;
}

void DecodeLoad::noteDecoded(double late_s, double frame_duration_s, MasterClock::TimePoint now) {
    std::lock_guard lock(mutex_);
    if (frame_duration_s > 0.0 &&
        (shortest_frame_s_ <= 0.0 || frame_duration_s < shortest_frame_s_))
        shortest_frame_s_ = frame_duration_s;
    ladder_->noteDecoded(late_s, now);
    const std::optional<int> level = ladder_->decide(now);
    if (!level)
        return;
    // Compared with the last change planned, even if it is not in force yet.
    const Reduction before =
        changes_in_force_.empty() ? Reduction{} : changes_in_force_.back().reduction;
    const Reduction after = reductionOf(*level);
    double lead_s = kClimbLeadSeconds;
    // A climb keeps a share of what the players queued (slots twice as far apart, or the key
    // frames queued beside them); after a descent they may have queued a whole queue of pictures
    // chosen at the coarser rung, without some that the finer one shows.
    if (*level < before.level) {
        // Time between pictures at the coarser rung: 12.5 a second make 0.08 s, which times the
        // queue's length is what must play out first.
        double picture_s =
            before.pictures_per_s > 0.0 ? 1.0 / before.pictures_per_s : shortest_frame_s_;
        if (before.key_frames_only)
            picture_s = longest_key_interval_s_ > 0.0 ? longest_key_interval_s_
                                                      : kUnknownKeyIntervalSeconds;
        lead_s = static_cast<double>(PictureBudget::kPicturesAhead.max_entries) * picture_s +
                 kDescentMarginSeconds;
    }
    const MasterClock::TimePoint from = MasterClock::after(now, lead_s);
    // A change still ahead is overtaken; one overtaken kHistorySeconds ago is forgotten.
    std::erase_if(changes_in_force_, [&](const Change& c) { return c.from >= from; });
    const MasterClock::TimePoint forgotten = MasterClock::after(now, -kHistorySeconds);
    // The newest change at or before the horizon stays, since it still governs the instants up to
    // the next one.
    while (changes_in_force_.size() > 1 && changes_in_force_[1].from <= forgotten)
        changes_in_force_.erase(changes_in_force_.begin());
    changes_in_force_.push_back({from, after});
    scheduled_.store(true);
    ladder_->tookEffectAt(from);
    changes_.fetch_add(1);
}

void DecodeLoad::noteKeyInterval(double interval_s) {
    std::lock_guard lock(mutex_);
    longest_key_interval_s_ = std::max(longest_key_interval_s_, interval_s);
}

void DecodeLoad::reset() {
    std::lock_guard lock(mutex_);
    ladder_ = std::make_unique<LoadLadder>();
    changes_in_force_.clear();
    scheduled_.store(false);
    shortest_frame_s_ = 0.0;
    longest_key_interval_s_ = 0.0;
    // A reset counts as a change too, so that those watching the counter look again.
    changes_.fetch_add(1);
}

DecodeLoad::Reduction DecodeLoad::at(MasterClock::TimePoint at) const {
    if (!scheduled_.load())
        return {};
    std::lock_guard lock(mutex_);
    Reduction reduction;
    // Changes ascend by time, so the last match wins; an instant before the first gets the
    // default, full decoding.
    for (const Change& c : changes_in_force_)
        if (c.from <= at)
            reduction = c.reduction;
    return reduction;
}

DecodeLoad::Reduction DecodeLoad::latest() const {
    if (!scheduled_.load())
        return {};
    std::lock_guard lock(mutex_);
    // reset() may have emptied the list between the look at the flag and the lock.
    return changes_in_force_.empty() ? Reduction{} : changes_in_force_.back().reduction;
}
