/*
 * Keeps the marks in one vector sorted by time and finds them by binary search, so adding, looking
 * up and stepping all rely on that order. Lookup and adding share FirstNear and its tolerance,
 * which is what keeps two marks from lying within kSameTime_s of each other. Results are indices
 * into the vector, and a later Add or Remove can shift them.
 */
#include "MarkList.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// The first mark not more than MarkList::kSameTime_s before time_s: the same mark, or where it
// goes.
template <typename Iterator> Iterator FirstNear(Iterator begin, Iterator end, double time_s) {
    return std::lower_bound(begin, end, time_s, [](const Mark& mark, double time) {
        return mark.time_s < time - MarkList::kSameTime_s;
    });
}

} // namespace

std::optional<std::size_t> MarkList::Add(double time_s, const QString& note) {
    if (!std::isfinite(time_s) || time_s < 0.0)
        return std::nullopt;
    const auto at = FirstNear(items_.begin(), items_.end(), time_s);
    // FirstNear bounds the match only from below, so the upper side is checked here. For 5.000 it
    // finds the first mark from 4.999 on, which counts as the same up to 5.001; that mark keeps
    // its own time.
    if (at != items_.end() && at->time_s <= time_s + kSameTime_s) {
        at->note = note;
        return static_cast<std::size_t>(at - items_.begin());
    }
    const auto added = items_.insert(at, Mark{time_s, note});
    return static_cast<std::size_t>(added - items_.begin());
}

bool MarkList::Rename(std::size_t index, const QString& note) {
    if (index >= items_.size())
        return false;
    items_[index].note = note;
    return true;
}

bool MarkList::Remove(std::size_t index) {
    if (index >= items_.size())
        return false;
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

std::optional<std::size_t> MarkList::At(double time_s) const {
    const auto at = FirstNear(items_.begin(), items_.end(), time_s);
    if (at == items_.end() || at->time_s > time_s + kSameTime_s)
        return std::nullopt;
    return static_cast<std::size_t>(at - items_.begin());
}

std::optional<std::size_t> MarkList::Previous(double time_s) const {
    // With marks at 1.0 and 2.0, a time of 2.005 searches from 1.995, finds 2.0, and the mark
    // before it is 1.0.
    const auto after =
        std::lower_bound(items_.begin(), items_.end(), time_s - kStepTolerance_s,
                         [](const Mark& mark, double time) { return mark.time_s < time; });
    if (after == items_.begin())
        return std::nullopt;
    return static_cast<std::size_t>(std::prev(after) - items_.begin());
}

std::optional<std::size_t> MarkList::Next(double time_s) const {
    const auto at =
        std::upper_bound(items_.begin(), items_.end(), time_s + kStepTolerance_s,
                         [](double time, const Mark& mark) { return time < mark.time_s; });
    if (at == items_.end())
        return std::nullopt;
    return static_cast<std::size_t>(at - items_.begin());
}
