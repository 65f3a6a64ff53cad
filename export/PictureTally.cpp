/*
 * Keeps running counts and extremes of picture positions, in seconds, and turns them into frame
 * numbers when fillIn is called. Pictures may be added in decoding order, so first and last mean
 * smallest and largest position, not order of arrival.
 */
#include "PictureTally.h"

#include <cmath>

namespace {

constexpr double kDefaultRate_hz = 25.0;

} // namespace

// A rate that is zero, negative or not a number falls back to the default.
PictureTally::PictureTally(double first_picture_s, double frame_rate_hz)
    : first_picture_s_(first_picture_s),
      frame_rate_hz_(frame_rate_hz > 0.0 ? frame_rate_hz : kDefaultRate_hz) {}

std::int64_t PictureTally::frameOf(double position_s) const {
    // Rounding absorbs times slightly off the frame grid: at 25 Hz with the first picture at 0.08
    // s, 2.1199 s gives 50.9975 and so frame 51.
    return std::llround((position_s - first_picture_s_) * frame_rate_hz_);
}

void PictureTally::add(double position_s, Role role) {
    CopyFacts& f = facts_;
    if (f.pictures == 0 || position_s < f.first_s)
        f.first_s = position_s;
    if (f.pictures == 0 || position_s > f.last_s)
        f.last_s = position_s;
    ++f.pictures;
    switch (role) {
    case Role::LeadIn:
        ++f.lead_in_pictures;
        break;
    case Role::LeadOut:
        ++f.lead_out_pictures;
        break;
    case Role::Range:
        // The range needs its own flag, since lead-in pictures may already have raised the count.
        if (!range_seen_ || position_s < f.range_first_s)
            f.range_first_s = position_s;
        if (!range_seen_ || position_s > f.range_last_s)
            f.range_last_s = position_s;
        range_seen_ = true;
        break;
    }
}

void PictureTally::fillIn(CopyFacts& facts) const {
    // Copies field by field, so that the file name, container and codecs the caller has set
    // survive.
    facts.pictures = facts_.pictures;
    facts.first_s = facts_.first_s;
    facts.first_frame = frameOf(facts_.first_s);
    facts.last_s = facts_.last_s;
    facts.last_frame = frameOf(facts_.last_s);
    facts.range_first_s = facts_.range_first_s;
    facts.range_first_frame = frameOf(facts_.range_first_s);
    facts.range_last_s = facts_.range_last_s;
    facts.range_last_frame = frameOf(facts_.range_last_s);
    facts.lead_in_pictures = facts_.lead_in_pictures;
    facts.lead_in_s = facts_.lead_in_pictures > 0 ? facts_.range_first_s - facts_.first_s : 0.0;
    facts.lead_out_pictures = facts_.lead_out_pictures;
}
