// One channel's activity over its own time: for every bin of a quarter second, how much its
// picture changed there (its busiest region's change), how closely that was measured (from key
// frames a second or more apart, or from the pictures themselves), and, where it changed at all,
// every region's change. Still stretches cost two bytes a bin. A plain value; not thread-safe.
#pragma once

#include "ByteCoding.h"
#include "MotionMeasure.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class ChannelActivity {
public:
    static constexpr double kBin_s = 0.25;
    // Changes below this are kept as a level only, without regions: it lies below the threshold of
    // the highest sensitivity, so no search can tell.
    static constexpr std::uint8_t kFloor = 21;
    // No recording is longer than a week: a cache claiming more bins is not trusted.
    static constexpr std::uint32_t kMaxBins = 7u * 24 * 3600 * 4;

    enum class Detail : std::uint8_t { None = 0, Coarse = 1, Fine = 2 };
    using Mask = std::array<bool, MotionMeasure::kRegions>;
    struct Stretch {
        double start_s = 0.0; // channel time
        double end_s = 0.0;
    };

    // The bin that holds channel time t_s (0 before the start).
    static std::size_t binOf(double t_s);

    std::size_t bins() const { return levels_.size(); }
    // Makes room for at least count bins (of no measure yet).
    void extend(std::size_t count);
    // Records the change measured for bin; a coarse measure never replaces a fine one.
    void record(std::size_t bin, const MotionMeasure::Regions& regions, Detail detail);
    Detail detail(std::size_t bin) const;
    // The bin's change, over the whole picture or over the regions of mask.
    std::uint8_t level(std::size_t bin, const Mask* mask = nullptr) const;
    // The stretches whose change reaches threshold, joined across gaps of at most join_s.
    std::vector<Stretch> stretches(std::uint8_t threshold, const Mask* mask, double join_s) const;

    void append(std::vector<std::uint8_t>& out) const;
    // A channel read back from what append wrote; none when the bytes do not hold one.
    static std::optional<ChannelActivity> read(ByteCoding::Reader& in);

private:
    std::vector<std::uint8_t> levels_;
    std::vector<Detail> details_;
    // Per bin, 1 + the index of its regions in rows_; 0 where it has none.
    std::vector<std::uint32_t> row_of_;
    std::vector<MotionMeasure::Regions> rows_;
};
