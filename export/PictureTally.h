// Counts the pictures an output file receives, so that its manifest says exactly which were
// written: the first and last, those of the range, the lead-in and the lead-out. Not thread-safe:
// one per file.
#pragma once

#include "CopyFacts.h"

#include <cstdint>

class PictureTally {
public:
    enum class Role : std::uint8_t { LeadIn, Range, LeadOut };

    // Frames are counted from 0 at the channel's first picture, at first_picture_s of its own
    // time, at frame_rate_hz (none given: 25).
    PictureTally(double first_picture_s, double frame_rate_hz);

    // A picture written, which starts at position_s of the channel's own time.
    void add(double position_s, Role role);
    bool empty() const { return facts_.pictures == 0; }
    // The pictures' part of the facts.
    void fillIn(CopyFacts& facts) const;
    // The frame number of the picture that starts at position_s.
    std::int64_t frameOf(double position_s) const;

private:
    double first_picture_s_;
    double frame_rate_hz_;
    CopyFacts facts_;
    bool range_seen_ = false;
};
