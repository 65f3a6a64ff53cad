#include "TimingRules.h"

#include <algorithm>
#include <cmath>

namespace timing {

bool atOrBefore(double at_s, double position_s) {
    return at_s <= position_s + kSameInstantSeconds;
}

bool stampPlausible(double at_s, double duration_s) {
    constexpr double kStampSlackSeconds = 2.0;
    return duration_s <= 0.0 ||
           (at_s >= -kStampSlackSeconds && at_s <= duration_s + kStampSlackSeconds);
}

SeekStep seekStep(double frame_s, double target_s, bool have_remembered,
                  std::optional<double> next_packet_s) {
    if (atOrBefore(frame_s, target_s))
        return next_packet_s && !atOrBefore(*next_packet_s, target_s) ? SeekStep::ShowThis
                                                                      : SeekStep::Remember;
    return have_remembered ? SeekStep::ShowRemembered : SeekStep::ShowThis;
}

bool skippableBeforeTarget(double frame_s, bool key_frame, double target_s,
                           std::optional<double> latest_sent_s) {
    return !key_frame && !atOrBefore(target_s, frame_s) && latest_sent_s &&
           atOrBefore(*latest_sent_s, target_s) && !atOrBefore(*latest_sent_s, frame_s);
}

bool dropBeforeConverting(double late_s, double picture_s, double since_shown_s) {
    return late_s > std::max(picture_s, kLateSeconds) && since_shown_s < kMaxPictureGapSeconds;
}

namespace {

// Media seconds between the starts of the slots pictures are shown on; 0 when every frame is.
double slot_s(double rate, double load_pictures_per_s) {
    double most = rate > 1.0 ? kMostPicturesPerSecond : 0.0;
    if (load_pictures_per_s > 0.0)
        most = most > 0.0 ? std::min(most, load_pictures_per_s) : load_pictures_per_s;
    return most > 0.0 ? rate / most : 0.0;
}

} // namespace

bool keptAtSpeed(double position_s, double frame_duration_s, double rate,
                 double load_pictures_per_s) {
    const double slot = slot_s(rate, load_pictures_per_s);
    if (slot <= 0.0)
        return true;
    // Slots begun before the frame starts, and before it ends; a slot beginning within the same
    // instant as the frame's start counts as during it, one within the same instant as its end
    // does not.
    return std::ceil((position_s + frame_duration_s - kSameInstantSeconds) / slot) >
           std::ceil((position_s - kSameInstantSeconds) / slot);
}

double pictureClock_s(double frame_duration_s, double rate, double load_pictures_per_s) {
    return std::max(frame_duration_s, slot_s(rate, load_pictures_per_s)) / rate;
}

bool skipToKeyFrame(double late_s, double rate) {
    return rate > 1.0 && late_s > kFallenBehindSeconds;
}

bool soundPlaysAt(double rate) {
    return rate >= kSlowestSoundRate - kSameInstantSeconds &&
           rate <= kFastestSoundRate + kSameInstantSeconds;
}

HeadDue headDue(bool immediate, double position_s, std::optional<MasterClock::TimePoint> due_at,
                double held_position_s, MasterClock::TimePoint soon) {
    if (immediate)
        return {};
    if (!due_at) {
        // Held: a frame at or before the held position is the one to show; a later one waits
        // until the timeline runs again or moves.
        return atOrBefore(position_s, held_position_s) ? HeadDue{}
                                                       : HeadDue{HeadDue::When::Held, {}};
    }
    if (*due_at > soon)
        return {HeadDue::When::Later, *due_at};
    return {};
}

bool skipToCatchUp(bool head_immediate, bool next_same_seek, const HeadDue& next) {
    return !head_immediate && next_same_seek && next.when == HeadDue::When::Now;
}

bool mutedSoundPassed(std::optional<double> start_s, std::optional<double> next_start_s,
                      double shown_s) {
    return !start_s || (next_start_s && *next_start_s <= shown_s - kMutedSoundLeadInSeconds);
}

bool soundBeforeTarget(double position_s, double duration_s, double target_s) {
    return position_s + duration_s < target_s;
}

bool endReached(bool input_ended, bool last_picture_shown, double position_s, double end_s) {
    return input_ended && last_picture_shown && position_s >= end_s;
}

} // namespace timing
