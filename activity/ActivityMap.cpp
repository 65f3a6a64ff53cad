/*
 * Keeps one series and one shift per channel behind a single mutex and answers searches from them.
 * Recording works in bins of the channel's own time, while searches and lanes speak grid time: the
 * shift is added to what is found and subtracted from what is asked. Stretches are not stored but
 * worked out from the bins at each call, so an answer reflects what has been recorded so far. Both
 * vectors keep the length given at construction, so one check of the channel index covers both.
 */
#include "ActivityMap.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The change each sensitivity asks for, in the measure's units (four times a cell's mean luma
// difference): from a large object crossing to a slight movement, always above a camera's noise
// and above the change a key frame makes where the pictures coded from the one before it had
// drifted (up to about 18 where a block had moved).
constexpr std::array<std::uint8_t, 10> kThresholds = {160, 128, 100, 80, 64, 52, 42, 34, 27, 21};
// Ties the most sensitive setting to the floor of the series, so changing either number alone
// stops the build.
static_assert(kThresholds.back() == ChannelActivity::kFloor);

} // namespace

// Out-of-range settings take the nearest end: 0 counts as 1 and gives 160, 5 gives the entry at
// index 4, 64, and 99 counts as 10 and gives 21.
std::uint8_t ActivityMap::thresholdOf(int sensitivity) {
    const int at = std::clamp(sensitivity, kMinSensitivity, kMaxSensitivity) - kMinSensitivity;
    return kThresholds[static_cast<std::size_t>(at)];
}

ActivityMap::ActivityMap(std::size_t channels) : channels_(channels), shifts_s_(channels, 0.0) {}

std::size_t ActivityMap::channels() const {
    std::lock_guard lock(mutex_);
    return channels_.size();
}

void ActivityMap::setShifts(std::vector<double> shifts_s) {
    std::lock_guard lock(mutex_);
    // Pads a short list with 0 and cuts a long one, so that every valid channel index has a shift.
    shifts_s.resize(channels_.size(), 0.0);
    shifts_s_ = std::move(shifts_s);
}

std::vector<double> ActivityMap::shifts() const {
    std::lock_guard lock(mutex_);
    return shifts_s_;
}

// The bin that holds the end, plus one, turns an index into a count: with bins of 0.25 s, 10.1 s
// ends in bin 40 and needs 41 bins.
void ActivityMap::extend(std::size_t channel, double duration_s) {
    std::lock_guard lock(mutex_);
    if (channel < channels_.size())
        channels_[channel].extend(ChannelActivity::binOf(duration_s) + 1);
}

void ActivityMap::record(std::size_t channel, const std::vector<Sample>& samples) {
    std::lock_guard lock(mutex_);
    if (channel >= channels_.size())
        return;
    // A sample past the limit is dropped alone and the rest of the batch still counts. The lock
    // spans the batch, so a reader sees all of it or none.
    for (const Sample& sample : samples)
        if (sample.bin < ChannelActivity::kMaxBins)
            channels_[channel].record(sample.bin, sample.regions, sample.detail);
}

std::vector<ChannelActivity> ActivityMap::copy() const {
    std::lock_guard lock(mutex_);
    return channels_;
}

void ActivityMap::assign(std::vector<ChannelActivity> channels) {
    std::lock_guard lock(mutex_);
    // Resized before it is moved in, so the number of channels never changes and indices held
    // elsewhere stay valid.
    channels.resize(channels_.size());
    channels_ = std::move(channels);
}

std::vector<ActivityMap::Stretch> ActivityMap::stretches(std::size_t channel,
                                                         const Search& search) const {
    std::lock_guard lock(mutex_);
    return stretchesLocked(channel, search);
}

// The caller must hold mutex_. nearest() calls this for channel after channel under one lock;
// going through stretches() there would lock the same non-recursive mutex twice.
std::vector<ActivityMap::Stretch> ActivityMap::stretchesLocked(std::size_t channel,
                                                               const Search& search) const {
    std::vector<Stretch> found;
    if (channel >= channels_.size())
        return found;
    std::optional<ChannelActivity::Mask> mask;
    // The list of regions may be shorter than the list of channels; a channel without an entry is
    // searched over its whole picture, which a null mask stands for below.
    if (channel < search.regions.size() && search.regions[channel])
        mask = search.regions[channel]->mask();
    const double shift_s = shifts_s_[channel];
    for (const ChannelActivity::Stretch& stretch : channels_[channel].stretches(
             thresholdOf(search.sensitivity), mask ? &*mask : nullptr, search.join_s))
        found.push_back({channel, stretch.start_s + shift_s, stretch.end_s + shift_s});
    return found;
}

std::optional<ActivityMap::Stretch> ActivityMap::next(double after_s, const Search& search,
                                                      std::optional<std::size_t> channel) const {
    // With bins of 0.25 s the margin is 0.125 s: after 10.0, a start at 10.1 is passed over and
    // one at 10.2 is found.
    return nearest(after_s + kPast_s, true, search, channel);
}

std::optional<ActivityMap::Stretch>
ActivityMap::previous(double before_s, const Search& search,
                      std::optional<std::size_t> channel) const {
    return nearest(before_s - kPast_s, false, search, channel);
}

std::optional<ActivityMap::Stretch> ActivityMap::nearest(double from_s, bool later,
                                                         const Search& search,
                                                         std::optional<std::size_t> channel) const {
    std::lock_guard lock(mutex_);
    std::optional<Stretch> best;
    // Used both ways round below: a start must lie beyond from_s, and the best so far must lie
    // beyond the new start for it to be replaced. Searching later from 10 with 14 as the best, 12
    // replaces it because 14 > 12. On equal starts the lower channel stays.
    const auto beyond = [later](double a_s, double b_s) { return later ? a_s > b_s : a_s < b_s; };
    for (std::size_t c = 0; c < channels_.size(); ++c) {
        if (channel && *channel != c)
            continue;
        for (const Stretch& stretch : stretchesLocked(c, search))
            if (beyond(stretch.start_s, from_s) &&
                (!best || beyond(best->start_s, stretch.start_s)))
                best = stretch;
    }
    return best;
}

std::vector<ActivityMap::Column>
ActivityMap::lane(std::size_t channel, double from_s, double to_s, std::size_t columns,
                  const std::optional<ActivityRegion>& region) const {
    // Columns left untouched keep level 0 and detail None, which is how time outside the channel
    // is shown. The negated comparison below also turns away a NaN time.
    std::vector<Column> lane(columns);
    std::lock_guard lock(mutex_);
    if (channel >= channels_.size() || columns == 0 || !(to_s > from_s))
        return lane;
    const ChannelActivity& activity = channels_[channel];
    std::optional<ChannelActivity::Mask> mask;
    if (region)
        mask = region->mask();
    const double width_s = (to_s - from_s) / double(columns);
    const double shift_s = shifts_s_[channel];
    for (std::size_t i = 0; i < columns; ++i) {
        // The channel's bins that overlap the column's time, at least the one under its start.
        const double start_s = from_s + double(i) * width_s - shift_s;
        const double end_s = start_s + width_s;
        if (end_s <= 0.0 || start_s >= double(activity.bins()) * ChannelActivity::kBin_s)
            continue;
        // The end is exclusive: a column from 1.0 to 2.0 s covers bins 4 to 7, as ceil(8) - 1 is
        // 7. A column from 1.05 to 1.10 s lies within bin 4 and still gets that one.
        const std::size_t first = ChannelActivity::binOf(start_s);
        const std::size_t last = std::max(
            first, std::min(activity.bins(),
                            static_cast<std::size_t>(std::ceil(end_s / ChannelActivity::kBin_s))) -
                       1);
        // Starts at the greatest detail so that the minimum can only lower it, which relies on the
        // order of the Detail values. The level takes the maximum, so a change of one bin stays
        // visible in a wide column.
        Column column{0, ChannelActivity::Detail::Fine};
        for (std::size_t bin = first; bin <= last && bin < activity.bins(); ++bin) {
            column.level = std::max(column.level, activity.level(bin, mask ? &*mask : nullptr));
            column.detail = std::min(column.detail, activity.detail(bin));
        }
        lane[i] = column;
    }
    return lane;
}
