// The last preview pictures asked for, bounded in count and in bytes, the least recently used let
// go first. Not thread-safe: one reader's.
#pragma once

#include "PreviewPicture.h"

#include <cstddef>
#include <list>
#include <memory>

class PreviewCache {
public:
    using Picture = std::shared_ptr<const PreviewPicture>;

    PreviewCache(std::size_t max_pictures, std::size_t max_bytes);

    // The picture whose span holds channel time t_s.
    Picture holding(double t_s);
    // The key frame at or before channel time t_s, where the next one is known to come later.
    Picture keyFrameHolding(double t_s);
    // Keeps picture; what is known of the same picture already kept is kept with it.
    void add(Picture picture);
    std::size_t size() const { return pictures_.size(); }
    std::size_t bytes() const { return bytes_; }

private:
    template <typename Match> Picture find(Match match);

    const std::size_t max_pictures_;
    const std::size_t max_bytes_;
    std::list<Picture> pictures_; // most recently used first
    std::size_t bytes_ = 0;
};
