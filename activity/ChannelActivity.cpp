/*
 * Keeps a channel's measurements in three arrays of equal length indexed by bin, plus a list of
 * region rows that only bins reaching the floor add to. Recording fills them, level queries read
 * them with or without a mask, and the search for stretches is built on those queries. The byte
 * form leaves out the row indexes, since the levels tell which bins have a row; reading rebuilds
 * them by recording each such bin again.
 */
#include "ChannelActivity.h"

#include <algorithm>
#include <cmath>

// Rounds down: 0.6 s / 0.25 s = 2.4 gives bin 2. Nothing bounds the result above, so callers limit
// large times themselves.
std::size_t ChannelActivity::binOf(double t_s) {
    return t_s > 0.0 ? static_cast<std::size_t>(std::floor(t_s / kBin_s)) : 0;
}

void ChannelActivity::extend(std::size_t count) {
    if (count <= bins())
        return;
    levels_.resize(count, 0);
    details_.resize(count, Detail::None);
    row_of_.resize(count, 0);
}

void ChannelActivity::record(std::size_t bin, const MotionMeasure::Regions& regions,
                             Detail detail) {
    extend(bin + 1);
    // A measure of equal detail does replace the earlier one.
    if (detail < details_[bin])
        return;
    const std::uint8_t level = *std::max_element(regions.begin(), regions.end());
    levels_[bin] = level;
    details_[bin] = detail;
    // A bin's row is reused even when its new level is below the floor, so measuring again does
    // not grow the list.
    if (row_of_[bin] != 0)
        rows_[row_of_[bin] - 1] = regions;
    else if (level >= kFloor) {
        rows_.push_back(regions);
        row_of_[bin] = static_cast<std::uint32_t>(rows_.size());
    }
}

ChannelActivity::Detail ChannelActivity::detail(std::size_t bin) const {
    return bin < bins() ? details_[bin] : Detail::None;
}

std::uint8_t ChannelActivity::level(std::size_t bin, const Mask* mask) const {
    if (bin >= bins())
        return 0;
    // Below the floor the whole picture's level answers for any mask, even if a row exists. Such a
    // row is not written out, so the answer stays the same after reading back.
    if (!mask || row_of_[bin] == 0 || levels_[bin] < kFloor)
        return levels_[bin];
    const MotionMeasure::Regions& regions = rows_[row_of_[bin] - 1];
    std::uint8_t level = 0;
    for (std::size_t i = 0; i < regions.size(); ++i)
        if ((*mask)[i])
            level = std::max(level, regions[i]);
    return level;
}

std::vector<ChannelActivity::Stretch>
ChannelActivity::stretches(std::uint8_t threshold, const Mask* mask, double join_s) const {
    std::vector<Stretch> found;
    // The small addend keeps a quotient that lands just under a whole number from losing a bin.
    const auto join_bins = static_cast<std::size_t>(std::max(0.0, join_s) / kBin_s + 1e-9);
    for (std::size_t bin = 0; bin < bins(); ++bin) {
        // A threshold of 0 acts as 1, so unchanged bins do not form stretches.
        if (level(bin, mask) < std::max<std::uint8_t>(threshold, 1))
            continue;
        const double start_s = double(bin) * kBin_s;
        const double end_s = double(bin + 1) * kBin_s;
        // Half a bin of slack absorbs rounding. With join_s 0.5, bins 4 and 7 leave a gap of 0.5
        // s, within 0.625, and become 1.0 to 2.0 s; bins 4 and 8 stay apart.
        if (!found.empty() &&
            start_s - found.back().end_s <= double(join_bins) * kBin_s + kBin_s / 2)
            found.back().end_s = end_s;
        else
            found.push_back({start_s, end_s});
    }
    return found;
}

void ChannelActivity::append(std::vector<std::uint8_t>& out) const {
    ByteCoding::putU32(out, static_cast<std::uint32_t>(bins()));
    out.insert(out.end(), levels_.begin(), levels_.end());
    for (const Detail detail : details_)
        out.push_back(static_cast<std::uint8_t>(detail));
    // The regions of every bin that reaches the floor, in the bins' order.
    for (std::size_t bin = 0; bin < bins(); ++bin)
        if (levels_[bin] >= kFloor) {
            const MotionMeasure::Regions& regions = rows_[row_of_[bin] - 1];
            out.insert(out.end(), regions.begin(), regions.end());
        }
}

std::optional<ChannelActivity> ChannelActivity::read(ByteCoding::Reader& in) {
    std::uint32_t count = 0;
    if (!in.u32(count) || count > kMaxBins)
        return std::nullopt;
    const std::uint8_t* levels = in.take(count);
    const std::uint8_t* details = in.take(count);
    if (!levels || !details)
        return std::nullopt;
    ChannelActivity channel;
    channel.extend(count);
    for (std::uint32_t bin = 0; bin < count; ++bin) {
        if (details[bin] > static_cast<std::uint8_t>(Detail::Fine))
            return std::nullopt;
        const auto detail = static_cast<Detail>(details[bin]);
        if (levels[bin] < kFloor) {
            // No regions were kept: the level stands for all of them.
            channel.levels_[bin] = levels[bin];
            channel.details_[bin] = detail;
            continue;
        }
        const std::uint8_t* row = in.take(MotionMeasure::kRegions);
        if (!row)
            return std::nullopt;
        MotionMeasure::Regions regions;
        std::copy_n(row, regions.size(), regions.begin());
        // Record derives the level from the regions, so a mismatch would change the level and
        // could leave the bin without the row that append relies on.
        if (*std::max_element(regions.begin(), regions.end()) != levels[bin])
            return std::nullopt;
        channel.record(bin, regions, detail);
    }
    return channel;
}
