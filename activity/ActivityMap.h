// The activity of every channel of a set, on the grid's time: each channel's series shifted by
// where its time 0 lies on the grid, the stretches where a channel's picture changes at a chosen
// sensitivity (within a region of its picture when one is drawn), the next and previous start of
// one, and lanes to draw. The scanner fills it while the window reads it.
// Thread-safe: every member may be called from any thread.
#pragma once

#include "ActivityRegion.h"
#include "ChannelActivity.h"

#include <cstddef>
#include <mutex>
#include <optional>
#include <vector>

class ActivityMap {
public:
    // 1 finds only large changes, 10 the slightest.
    static constexpr int kMinSensitivity = 1;
    static constexpr int kMaxSensitivity = 10;
    static constexpr int kDefaultSensitivity = 5;
    // The change a bin must reach to count as activity at sensitivity (clamped to the range).
    static std::uint8_t thresholdOf(int sensitivity);
    // How far past a time the next start must lie (and before it the previous one), so that going
    // to a start that the grid rounds to its frame, and then on, does not find the same one again.
    static constexpr double kPast_s = ChannelActivity::kBin_s / 2;

    struct Search {
        int sensitivity = kDefaultSensitivity;
        // Per channel, the part of its picture searched; the whole picture where none is given.
        std::vector<std::optional<ActivityRegion>> regions;
        // Stretches apart by no more than this are one.
        double join_s = 1.0;
    };
    struct Stretch {
        std::size_t channel = 0;
        double start_s = 0.0; // grid time
        double end_s = 0.0;
    };
    struct Sample {
        std::size_t bin = 0;
        MotionMeasure::Regions regions{};
        ChannelActivity::Detail detail = ChannelActivity::Detail::Fine;
    };
    struct Column {
        std::uint8_t level = 0; // the largest change in the column's time
        // The least detail any of its bins was measured with (None outside the channel).
        ChannelActivity::Detail detail = ChannelActivity::Detail::None;
    };

    explicit ActivityMap(std::size_t channels);

    std::size_t channels() const;
    // Where each channel's time 0 lies on the grid's time (the grid's start of the channel, its
    // offset included); missing ones are 0.
    void setShifts(std::vector<double> shifts_s);
    std::vector<double> shifts() const;

    // Makes room for a channel of duration_s, unmeasured until recorded.
    void extend(std::size_t channel, double duration_s);
    void record(std::size_t channel, const std::vector<Sample>& samples);
    std::vector<ChannelActivity> copy() const;
    // Replaces every channel's series (extra ones are dropped, missing ones emptied).
    void assign(std::vector<ChannelActivity> channels);

    std::vector<Stretch> stretches(std::size_t channel, const Search& search) const;
    // The first start of a stretch later than after_s + kPast_s, in one channel or in any.
    std::optional<Stretch> next(double after_s, const Search& search,
                                std::optional<std::size_t> channel = std::nullopt) const;
    // The last start earlier than before_s - kPast_s, in one channel or in any.
    std::optional<Stretch> previous(double before_s, const Search& search,
                                    std::optional<std::size_t> channel = std::nullopt) const;
    // The channel's activity from from_s to to_s of grid time in columns of equal time, for a
    // lane; region limits it to a part of the picture.
    std::vector<Column> lane(std::size_t channel, double from_s, double to_s, std::size_t columns,
                             const std::optional<ActivityRegion>& region = std::nullopt) const;

private:
    // The start nearest to from_s that lies later than it (or earlier).
    std::optional<Stretch> nearest(double from_s, bool later, const Search& search,
                                   std::optional<std::size_t> channel) const;
    std::vector<Stretch> stretchesLocked(std::size_t channel, const Search& search) const;

    mutable std::mutex mutex_;
    std::vector<ChannelActivity> channels_; // under mutex_
    std::vector<double> shifts_s_;          // under mutex_
};
