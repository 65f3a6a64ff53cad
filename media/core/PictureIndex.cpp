#include "PictureIndex.h"

#include "TimingRules.h"

#include <algorithm>
#include <cmath>

void PictureIndex::add(std::vector<double> starts_s, double known_until_s) {
    std::sort(starts_s.begin(), starts_s.end());
    std::lock_guard lock(mutex_);
    for (const double start_s : starts_s) {
        // Stamps come in order but for a damaged one; the same picture read twice (a damaged
        // stream repeats a stamp) counts once.
        const auto at = std::lower_bound(starts_s_.begin(), starts_s_.end(),
                                         start_s - timing::kSameInstantSeconds);
        if (at != starts_s_.end() && *at <= start_s + timing::kSameInstantSeconds)
            continue;
        starts_s_.insert(at, start_s);
    }
    known_until_s_ = std::max(known_until_s_, known_until_s);
}

void PictureIndex::finish() {
    std::lock_guard lock(mutex_);
    finished_ = true;
}

stepping::StampedStep PictureIndex::step(double position_s, int frames) const {
    std::lock_guard lock(mutex_);
    // Whether another picture starts between the last one known and the position is known only
    // once the scan has passed the position.
    if (starts_s_.empty() ||
        (!finished_ && position_s + timing::kSameInstantSeconds >= known_until_s_))
        return {};
    const std::optional<stepping::Frame> landing =
        stepping::stepAmong(starts_s_, position_s, frames);
    // Past the last picture known, more may come.
    if (!landing && frames > 0 && !finished_)
        return {};
    return {true, landing};
}

std::optional<double> PictureIndex::startOf(long number) const {
    std::lock_guard lock(mutex_);
    if (number < 0 || number >= static_cast<long>(starts_s_.size()))
        return std::nullopt;
    return starts_s_[static_cast<std::size_t>(number)];
}

std::size_t PictureIndex::size() const {
    std::lock_guard lock(mutex_);
    return starts_s_.size();
}

bool PictureIndex::finished() const {
    std::lock_guard lock(mutex_);
    return finished_;
}
