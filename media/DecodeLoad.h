// What the players of one grid share about the cost of decoding them: each reports how late its
// pictures come, one LoadLadder decides for all, and every player follows one schedule of the
// rungs on the clock, so that every cell of a grid that cannot keep up skips the same instants
// and shows fewer pictures evenly. Thread-safe: players report and read from their video and
// presenter threads, the UI reads what is shown.
#pragma once

#include "MasterClock.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class LoadLadder;

class DecodeLoad {
public:
    // How pictures are decoded and chosen from a moment of the clock on.
    struct Reduction {
        int level = 0;
        bool skip_loop_filter = false;
        // Pictures shown a second at most at normal speed; 0: every one.
        double pictures_per_s = 0.0;
        // The pictures a second the fastest channel holds, when pictures_per_s is set.
        double recorded_per_s = 0.0;
        bool key_frames_only = false;
        bool operator==(const Reduction&) const = default;
    };

    DecodeLoad();
    ~DecodeLoad();
    DecodeLoad(const DecodeLoad&) = delete;
    DecodeLoad& operator=(const DecodeLoad&) = delete;

    // A player's video thread: a picture meant for showing, of a channel whose frames last
    // frame_duration_s, was decoded late_s after it fell due at `now` (negative: ahead).
    void noteDecoded(double late_s, double frame_duration_s, MasterClock::TimePoint now);
    // A player's video thread: two key frames it decoded lie interval_s apart.
    void noteKeyInterval(double interval_s);
    // The reduction in force at the clock's time `at` (a picture's due time), as far back as
    // kHistorySeconds.
    static constexpr double kHistorySeconds = 10.0;
    Reduction at(MasterClock::TimePoint at) const;
    // The reduction of the latest change, whenever it takes effect.
    Reduction latest() const;
    // Every picture decoded exactly again, the ladder's history forgotten: another set's channels
    // are to be decoded.
    void reset();
    // Counts the changes, for a cheap look whether anything changed.
    std::uint64_t changes() const { return changes_.load(); }

    // A climb takes effect this soon, so that every player hears of it before it does; a descent
    // only once every picture the players may have queued at the coarser rung is shown (at key
    // frames only: a queue of the longest interval between key frames seen, or of
    // kUnknownKeyIntervalSeconds).
    static constexpr double kClimbLeadSeconds = 0.1;
    static constexpr double kDescentMarginSeconds = 0.2;
    static constexpr double kUnknownKeyIntervalSeconds = 10.0;

private:
    struct Change {
        MasterClock::TimePoint from;
        Reduction reduction;
    };
    Reduction reductionOf(int level) const;

    mutable std::mutex mutex_;             // a leaf
    std::unique_ptr<LoadLadder> ladder_;   // guarded by mutex_
    std::vector<Change> changes_in_force_; // guarded by mutex_: by time, the first one in force
    double shortest_frame_s_ = 0.0;        // guarded by mutex_
    double longest_key_interval_s_ = 0.0;  // guarded by mutex_
    std::atomic<std::uint64_t> changes_{0};
    // Whether changes_in_force_ holds any: every player asks for every picture, and a grid that
    // keeps up never takes the lock for it.
    std::atomic<bool> scheduled_{false};
};
