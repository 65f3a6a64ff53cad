/*
 * Turns the load's rung into decoder settings packet by packet. beforeSending() runs ahead of a
 * packet and leaves the state that reduced() and the header's getters read afterwards;
 * noteDecoded() passes lateness back to the load. A decoder flush must be followed by flushed(),
 * or the old run's state would mark the new pictures.
 */
#include "LoadFollower.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

LoadFollower::LoadFollower(DecodeLoad* load, const Timeline& timeline, double frame_duration_s)
    : load_(load), timeline_(timeline), frame_duration_s_(frame_duration_s) {}

DecodeLoad::Reduction LoadFollower::at(double position_s) const {
    if (!load_)
        return {};
    const auto due = timeline_.dueTime(position_s);
    return due ? load_->at(*due) : load_->latest();
}

bool LoadFollower::beforeSending(AVCodecContext& codec, bool key_frame,
                                 std::optional<double> position_s, bool exact,
                                 const std::function<bool(double)>& kept) {
    DecodeLoad::Reduction reduction;
    if (!exact && position_s && timeline_.running())
        reduction = at(*position_s);
    if (key_frame && position_s) {
        // Key frames at 2.0 and 4.0 note an interval of 2.0; a step backwards notes none.
        if (last_key_s_ && *position_s > *last_key_s_ && load_)
            load_->noteKeyInterval(*position_s - *last_key_s_);
        last_key_s_ = position_s;
    }
    key_frame_alone_ = reduction.key_frames_only;
    // Only a picture nothing refers to can be left out without changing any other.
    leaves_out_unreferenced_ = reduction.pictures_per_s > 0.0 && !kept(*position_s);
    // Returning here leaves reducing_ alone, since a packet not decoded makes no picture inexact.
    if (reduction.key_frames_only && !key_frame) {
        // What follows the key frame until the next is left out: nothing decoded is spoilt.
        return false;
    }
    codec.skip_loop_filter = reduction.skip_loop_filter ? AVDISCARD_ALL : AVDISCARD_DEFAULT;
    if (reduction.skip_loop_filter) {
        reducing_ = true;
    } else if (key_frame && reducing_ && position_s) {
        // Reordering can still bring out earlier pictures after this key frame: with the key at
        // 10.0, one at 9.96 still counts as reduced.
        reducing_ = false;
        exact_from_s_ = *position_s;
        exact_from_set_ = true;
    }
    return true;
}

bool LoadFollower::reduced(double position_s) const {
    return reducing_ || (exact_from_set_ && position_s < exact_from_s_);
}

void LoadFollower::noteDecoded(double late_s, MasterClock::TimePoint now) {
    if (load_)
        load_->noteDecoded(late_s, frame_duration_s_, now);
}

void LoadFollower::flushed() {
    reducing_ = false;
    exact_from_set_ = false;
    last_key_s_.reset();
}

bool LoadFollower::changed() {
    if (!load_)
        return false;
    const std::uint64_t changes = load_->changes();
    if (changes == changes_seen_)
        return false;
    changes_seen_ = changes;
    return true;
}
