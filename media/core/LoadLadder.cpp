/*
 * Tallies how late pictures were decoded and turns each finished window into a climb, a descent or
 * no change. noteDecoded opens a window with its first picture and fills the tallies; decide
 * closes it once it is old enough, empties the tallies and compares the share of late pictures
 * with two thresholds. A new level goes through change, which restarts the settling and the calm.
 * tookEffectAt may then move that start to a later time, and windows ending before it are used up
 * without a decision.
 */
#include "LoadLadder.h"

#include <algorithm>

LoadLadder::Rung LoadLadder::rung(int level) {
    static constexpr Rung kRungs[kTopLevel + 1] = {
        {false, 1, false}, {true, 1, false}, {true, 2, false},
        {true, 4, false},  {true, 8, false}, {false, 8, true},
    };
    // A level outside the ladder gets the nearest end: -1 gives full decoding, 9 gives key frames
    // only.
    return kRungs[std::clamp(level, 0, kTopLevel)];
}

void LoadLadder::noteDecoded(double late_s, MasterClock::TimePoint now) {
    if (!window_start_)
        window_start_ = now;
    ++decoded_;
    if (late_s > kLateSeconds) {
        ++late_;
        late_only_sum_s_ += late_s;
    }
}

std::optional<int> LoadLadder::decide(MasterClock::TimePoint now) {
    if (!window_start_ || MasterClock::secondsBetween(*window_start_, now) < kWindowSeconds)
        return std::nullopt;
    const double late_share = decoded_ > 0 ? static_cast<double>(late_) / decoded_ : 0.0;
    // Judged by the late pictures of two late windows in a row: the players that keep up decode
    // ever further ahead at coarser rungs, which says nothing of those that do not, and from early
    // to late is no pace.
    const std::optional<double> late_mean_s =
        late_share >= kClimbShare ? std::optional(late_only_sum_s_ / late_) : std::nullopt;
    const bool both_late = late_mean_s && late_mean_before_s_;
    const bool catching_up = both_late && *late_mean_s < *late_mean_before_s_ - kCatchingUpSeconds;
    // With a window of 0.5 s the limit is 0.4 * 0.5 = 0.2 s: means of 0.10 s and then 0.32 s grow
    // by 0.22 s, so the climb goes straight to the top.
    const bool falling_behind =
        both_late && *late_mean_s - *late_mean_before_s_ >
                         kFallingBehindShare * MasterClock::secondsBetween(*window_start_, now);
    const bool far_behind = late_mean_s && *late_mean_s > kFarBehindSeconds;
    late_mean_before_s_ = late_mean_s;
    // Emptied before any of the returns below, so that no window is judged twice; the next one
    // opens with the next picture decoded.
    window_start_.reset();
    decoded_ = 0;
    late_ = 0;
    late_only_sum_s_ = 0.0;
    if (changed_at_ && now < *changed_at_)
        return std::nullopt;
    const bool settled =
        !changed_at_ || MasterClock::secondsBetween(*changed_at_, now) >= kSettleSeconds;
    if (late_share >= kClimbShare) {
        calm_since_.reset();
        if (!settled || catching_up || level_ == kTopLevel)
            return std::nullopt;
        // Each relapse doubles the calm needed: 3, 6, 12 and so on to 192, then 300 s.
        if (descended_at_ && MasterClock::secondsBetween(*descended_at_, now) < kRelapseSeconds)
            calm_needed_s_ = std::min(calm_needed_s_ * 2.0, kLongestCalmSeconds);
        change(far_behind || falling_behind ? kTopLevel : level_ + 1, now);
        last_was_descent_ = false;
        return level_;
    }
    // Between the two shares, say 10 % late, the rung holds but the calm starts over.
    if (late_share >= kCalmShare) {
        calm_since_.reset();
        return std::nullopt;
    }
    if (!calm_since_)
        calm_since_ = now;
    if (level_ == 0) {
        // Long calm at full decoding forgets the relapses.
        if (MasterClock::secondsBetween(*calm_since_, now) >= kLongestCalmSeconds)
            calm_needed_s_ = kFirstCalmSeconds;
        return std::nullopt;
    }
    if (!settled || MasterClock::secondsBetween(*calm_since_, now) < calm_needed_s_)
        return std::nullopt;
    // change clears calm_since_, so a further rung down needs a full calm of its own.
    change(level_ - 1, now);
    descended_at_ = now;
    last_was_descent_ = true;
    return level_;
}

void LoadLadder::tookEffectAt(MasterClock::TimePoint at) {
    changed_at_ = at;
    // After a climb descended_at_ stays put, or the next climb would count as a relapse of a
    // descent that never happened.
    if (last_was_descent_)
        descended_at_ = at;
}

void LoadLadder::change(int level, MasterClock::TimePoint now) {
    level_ = level;
    changed_at_ = now;
    calm_since_.reset();
}
