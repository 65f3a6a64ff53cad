// Decides how much cheaper a grid's decoding gets while its pictures come late: a ladder of rungs
// (skip the loop filter, then show a half, a quarter, an eighth of the pictures, then key frames
// only), climbed one rung when too many pictures came late (to the top when they came far too
// late), and descended one rung after a calm
// that doubles whenever a descent had to be climbed again soon after. Pure logic on the times it
// is given; not thread-safe (DecodeLoad guards it).
#pragma once

#include "MasterClock.h"

#include <optional>

class LoadLadder {
public:
    struct Rung {
        bool skip_loop_filter = false;
        // One picture in `divisor` of the fastest channel's is shown (1: every one). Each divides
        // the next, so the pictures of a rung include those of the rungs above it: what players
        // queued before a climb holds what they show after it.
        int divisor = 1;
        // Only key frames are decoded and shown (exactly: nothing they need is left out).
        bool key_frames_only = false;
        bool operator==(const Rung&) const = default;
    };
    static constexpr int kTopLevel = 5;
    static Rung rung(int level);

    // Pictures decoded later than this after they fell due count as late.
    static constexpr double kLateSeconds = 0.05;
    // Judged over windows this long, a rung is climbed when this share of the pictures came late,
    // and only once the last change has had this long to take effect, and only while the players
    // are not catching up: their late pictures on average kCatchingUpSeconds less late than in the
    // window before (a rung that suffices leaves a backlog that takes a while to go).
    static constexpr double kWindowSeconds = 0.5;
    static constexpr double kClimbShare = 0.2;
    static constexpr double kSettleSeconds = 1.0;
    static constexpr double kCatchingUpSeconds = 0.02;
    // Late pictures on average this late, or growing later by this share of the clock's time (the
    // decoders keep less than 60 % of its pace, and the rungs that still decode every reference
    // frame save less than that): none of those rungs catches up soon, and the climb goes
    // straight to key frames only.
    static constexpr double kFarBehindSeconds = 0.5;
    static constexpr double kFallingBehindShare = 0.4;
    // A window counts as calm below this share; a rung is descended after kFirstCalmSeconds of
    // calm windows, twice as long after each descent climbed again within kRelapseSeconds, at
    // most kLongestCalmSeconds. A descent that does not suffice shows late only as the players'
    // stock runs out, and each one costs seconds of cells left behind: a relapse is looked for a
    // while after it, and a machine that keeps relapsing is left on its rung for minutes.
    static constexpr double kCalmShare = 0.02;
    static constexpr double kFirstCalmSeconds = 3.0;
    static constexpr double kRelapseSeconds = 20.0;
    static constexpr double kLongestCalmSeconds = 300.0;

    // A picture meant for showing was decoded late_s after it fell due (negative: ahead).
    void noteDecoded(double late_s, MasterClock::TimePoint now);
    // The level to go to at now, when it changes. Nothing is decided while a change is still to
    // take effect.
    std::optional<int> decide(MasterClock::TimePoint now);
    // The change last decided takes effect at `at`: the settling, the calm and a relapse after a
    // descent count from then.
    void tookEffectAt(MasterClock::TimePoint at);
    int level() const { return level_; }

private:
    void change(int level, MasterClock::TimePoint now);

    int level_ = 0;
    std::optional<MasterClock::TimePoint> window_start_;
    int decoded_ = 0; // in the window
    int late_ = 0;
    double late_only_sum_s_ = 0.0;             // of the late pictures
    std::optional<double> late_mean_before_s_; // of the window before's late pictures, when
                                               // kClimbShare of its pictures were late
    std::optional<MasterClock::TimePoint> changed_at_;
    std::optional<MasterClock::TimePoint> calm_since_;
    std::optional<MasterClock::TimePoint> descended_at_;
    bool last_was_descent_ = false;
    double calm_needed_s_ = kFirstCalmSeconds;
};
