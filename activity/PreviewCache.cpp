/*
 * Pictures sit in a list ordered by last use: a lookup that matches moves its picture to the
 * front, and adding one trims from the back while either bound is exceeded. bytes_ changes with
 * every insertion and removal, so it stays the summed cost of the listed pictures.
 */
#include "PreviewCache.h"

#include <algorithm>
#include <cmath>

namespace {

std::size_t bytesOf(const PreviewPicture& picture) {
    return picture.pixels.size() * sizeof(std::uint32_t) + sizeof(PreviewPicture);
}

// Times read back from one file's stamps are equal to far less than this.
constexpr double kSameTime_s = 1e-6;

} // namespace

PreviewCache::PreviewCache(std::size_t max_pictures, std::size_t max_bytes)
    : max_pictures_(max_pictures), max_bytes_(max_bytes) {}

template <typename Match> PreviewCache::Picture PreviewCache::find(Match match) {
    for (auto it = pictures_.begin(); it != pictures_.end(); ++it)
        if (match(**it)) {
            // Splicing relinks the node without copying it, so the match is now front().
            pictures_.splice(pictures_.begin(), pictures_, it);
            return pictures_.front();
        }
    return nullptr;
}

PreviewCache::Picture PreviewCache::holding(double t_s) {
    return find([t_s](const PreviewPicture& p) { return p.time_s <= t_s && t_s < p.end_s; });
}

PreviewCache::Picture PreviewCache::keyFrameHolding(double t_s) {
    return find([t_s](const PreviewPicture& p) {
        return p.key_frame && p.time_s <= t_s && t_s < p.next_key_s;
    });
}

void PreviewCache::add(Picture picture) {
    if (!picture)
        return;
    // The same picture again (a key frame now known to its end) replaces the one kept.
    for (auto it = pictures_.begin(); it != pictures_.end(); ++it)
        if (std::abs((*it)->time_s - picture->time_s) < kSameTime_s) {
            const Picture& kept = *it;
            // Neither span may shrink: a key frame kept from exact() as 4.0 to 4.04, then added
            // with end_s 4.0 and next_key_s 6.0, is stored with 4.04 and 6.0.
            if (kept->end_s > picture->end_s || kept->next_key_s > picture->next_key_s) {
                auto merged = std::make_shared<PreviewPicture>(*picture);
                merged->end_s = std::max(kept->end_s, picture->end_s);
                merged->next_key_s = std::max(kept->next_key_s, picture->next_key_s);
                picture = std::move(merged);
            }
            // Subtracted before the erase, which ends the life of what kept refers to.
            bytes_ -= bytesOf(*kept);
            pictures_.erase(it);
            break;
        }
    bytes_ += bytesOf(*picture);
    pictures_.push_front(std::move(picture));
    // The newest picture stays even when it alone exceeds max_bytes_.
    while (pictures_.size() > 1 && (pictures_.size() > max_pictures_ || bytes_ > max_bytes_)) {
        bytes_ -= bytesOf(*pictures_.back());
        pictures_.pop_back();
    }
}
