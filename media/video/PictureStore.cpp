/*
 * Keeps decoded pictures by start time around a focus, the position last asked for, within a
 * memory budget shared by the living stores. A lookup that misses leaves one request waiting;
 * put(), endAt() and passed(), called as a job decodes, hand that request back with its picture
 * once one fits. The entries, their byte count, the focus and the request change together under
 * one mutex, and methods named Locked need it held.
 */
#include "PictureStore.h"

#include "TimingRules.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {
// Stores alive: the total budget is shared between them.
std::atomic<std::size_t> g_stores{0};
// Pictures the budget is taken to hold before any is kept: a cell of 352 x 288.
constexpr std::size_t kGuessedPictureBytes = 352 * 288 * 4;

// A store's share shrinks as others are made, but pictures already kept go only at its next new
// put().
std::size_t budgetBytes() {
    const std::size_t stores = std::max<std::size_t>(1, g_stores.load(std::memory_order_relaxed));
    return std::min(PictureStore::kBudgetBytesPerStore, PictureStore::kTotalBudgetBytes / stores);
}
} // namespace

PictureStore::PictureStore() {
    g_stores.fetch_add(1, std::memory_order_relaxed);
}

PictureStore::~PictureStore() {
    g_stores.fetch_sub(1, std::memory_order_relaxed);
}

// The tolerance lets a picture that starts a rounding error after position_s still be found.
PictureStore::Entries::const_iterator PictureStore::coveringLocked(double position_s) const {
    auto it = entries_.upper_bound(position_s + timing::kSameInstantSeconds);
    if (it == entries_.begin())
        return entries_.end();
    --it;
    return stepping::covers(it->first, it->second.end_s, position_s) ? it : entries_.end();
}

std::optional<PictureStore::Found>
PictureStore::findOrWait(double position_s, std::uint64_t version, int serial, int job_serial) {
    std::lock_guard lock(mutex_);
    // The focus moves even on a miss, so eviction already favours the pictures about to be decoded
    // there.
    focus_s_ = position_s;
    waiting_.reset();
    if (version == version_) {
        if (const auto it = coveringLocked(position_s); it != entries_.end())
            return Found{it->second.picture, it->first, version_};
    }
    // A newer request replaces the one waiting, so only the latest position asked for is ever
    // served.
    waiting_ = Request{serial, position_s, job_serial};
    return std::nullopt;
}

// Clears the request as it hands it out, so it is answered once.
std::optional<PictureStore::Served> PictureStore::serveLocked() {
    if (!waiting_)
        return std::nullopt;
    const auto it = coveringLocked(waiting_->position_s);
    if (it == entries_.end())
        return std::nullopt;
    Served served{*waiting_, Found{it->second.picture, it->first, version_}};
    waiting_.reset();
    return served;
}

std::optional<PictureStore::Served> PictureStore::put(VideoPicturePtr picture, double position_s,
                                                      std::uint64_t version, int job_serial) {
    if (!picture)
        return std::nullopt;
    std::lock_guard lock(mutex_);
    // A job begun before the last clear() may still deliver; its pictures must not refill the
    // store.
    if (job_serial < from_job_serial_)
        return std::nullopt;
    // Pictures of two versions never mix. The waiting request stays, to be served from the new
    // version.
    if (version != version_) {
        entries_.clear();
        bytes_ = 0;
        version_ = version;
    }
    // Read before the picture is moved into its entry below.
    const auto bytes = static_cast<std::size_t>(picture->image.sizeInBytes());
    auto [it, inserted] = entries_.try_emplace(position_s, Entry{std::move(picture), {}, bytes});
    // A second picture at the same time is dropped: the first keeps its end, and its bytes are not
    // counted twice.
    if (!inserted)
        return serveLocked();
    bytes_ += bytes;
    // This may evict the picture just added, so the iterator must not be used afterwards;
    // serveLocked() searches afresh.
    evictLocked();
    return serveLocked();
}

std::optional<PictureStore::Served> PictureStore::endAt(double position_s, double end_s) {
    std::lock_guard lock(mutex_);
    const auto it = entries_.find(position_s);
    if (it == entries_.end())
        return std::nullopt;
    // Knowing the end can make this picture cover the waiting position, hence another try at
    // serving. One already evicted is ignored above.
    it->second.end_s = end_s;
    return serveLocked();
}

std::optional<PictureStore::Served> PictureStore::passed(int job_serial, double from_s,
                                                         double reached_s) {
    std::lock_guard lock(mutex_);
    // Goes on only for the job the request waits on, and once that job has started at or before
    // the position and got beyond it.
    if (!waiting_ || waiting_->job_serial != job_serial ||
        !timing::atOrBefore(from_s, waiting_->position_s) ||
        timing::atOrBefore(reached_s, waiting_->position_s))
        return std::nullopt;
    if (const auto served = serveLocked())
        return served;
    // No picture covers the position, as in a gap, so the last one before it serves, provided this
    // job's stretch holds it: from 2.0 to 3.0, a request at 2.5 gets the picture at 2.3, but not
    // one at 1.9.
    auto it = entries_.upper_bound(waiting_->position_s + timing::kSameInstantSeconds);
    if (it == entries_.begin() || !timing::atOrBefore(from_s, std::prev(it)->first))
        return std::nullopt;
    --it;
    Served served{*waiting_, Found{it->second.picture, it->first, version_}};
    waiting_.reset();
    return served;
}

void PictureStore::evictLocked() {
    const std::size_t budget = budgetBytes();
    // Only the ends go, so the runs left have no gaps. Of two as far, the one before goes: the
    // job storing ahead stores until half the store's worth lies ahead, and were its newest
    // picture to go, it would never get there but decode on to the end, keeping nothing.
    while ((bytes_ > budget || entries_.size() > kMaxPictures) && entries_.size() > 1) {
        // With the focus at 10, ends at 7 and 12 lose the 7, ends at 9 and 12 the 12. The loop
        // stops at one picture even if that alone exceeds the budget.
        const auto first = entries_.begin();
        const auto last = std::prev(entries_.end());
        const auto farther =
            last->first - focus_s_ > focus_s_ - first->first + timing::kSameInstantSeconds ? last
                                                                                           : first;
        bytes_ -= farther->second.bytes;
        entries_.erase(farther);
    }
}

stepping::Coverage PictureStore::coverage(double position_s, std::uint64_t version) const {
    std::lock_guard lock(mutex_);
    stepping::Coverage coverage;
    // Set before the early returns, as the caller gets the capacity even where nothing is covered.
    coverage.capacity = capacityLocked();
    if (version != version_)
        return coverage;
    const auto at = coveringLocked(position_s);
    if (at == entries_.end())
        return coverage;
    coverage.covered = true;
    // Neighbours join only where the earlier one's end is known and meets the later one's start;
    // an unknown end breaks the run.
    const auto joined = [](Entries::const_iterator earlier, Entries::const_iterator later) {
        return earlier->second.end_s &&
               std::abs(*earlier->second.end_s - later->first) <= timing::kSameInstantSeconds;
    };
    auto first = at;
    while (first != entries_.begin() && joined(std::prev(first), first)) {
        --first;
        ++coverage.before;
    }
    auto last = at;
    while (std::next(last) != entries_.end() && joined(last, std::next(last))) {
        ++last;
        ++coverage.after;
    }
    coverage.window_start_s = first->first;
    // A last picture without a known end closes the window at its own start.
    coverage.window_end_s = last->second.end_s.value_or(last->first);
    return coverage;
}

std::size_t PictureStore::aheadOfFocus(double up_to_s) const {
    std::lock_guard lock(mutex_);
    // Without this, the range below could run backwards, which std::distance does not allow on map
    // iterators.
    if (timing::atOrBefore(up_to_s, focus_s_))
        return 0;
    // Focus 1.00 and up_to_s 1.08 with pictures at 1.00, 1.04 and 1.08 give 2: the focused picture
    // is not counted.
    return static_cast<std::size_t>(
        std::distance(entries_.upper_bound(focus_s_ + timing::kSameInstantSeconds),
                      entries_.upper_bound(up_to_s + timing::kSameInstantSeconds)));
}

// Estimates from the average size kept, so the answer shifts as pictures of another size come in;
// the floor of 1 avoids dividing by zero.
std::size_t PictureStore::capacityLocked() const {
    const std::size_t picture_bytes = entries_.empty()
                                          ? kGuessedPictureBytes
                                          : std::max<std::size_t>(1, bytes_ / entries_.size());
    return std::min(kMaxPictures, budgetBytes() / picture_bytes);
}

std::size_t PictureStore::capacity() const {
    std::lock_guard lock(mutex_);
    return capacityLocked();
}

std::size_t PictureStore::bytes() const {
    std::lock_guard lock(mutex_);
    return bytes_;
}

void PictureStore::clear(int from_job_serial) {
    Entries dropped;
    {
        std::lock_guard lock(mutex_);
        // Set under the same lock that empties the store, so no older job can slip a picture in
        // between.
        from_job_serial_ = from_job_serial;
        dropped.swap(entries_);
        bytes_ = 0;
        waiting_.reset();
    }
    // The pictures go outside the lock: their buffers return to the converter's pool.
}
