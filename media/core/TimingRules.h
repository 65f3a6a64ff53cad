// The decisions that set a player's timing, as pure functions of times, serials and states, so
// that each can be checked at its exact boundaries: where a seek lands, when a decoded frame is
// too late to be worth converting, when the head of the picture queue is due, when the presenter
// skips a picture to catch up, which pictures are shown at a speed above normal, when a decoder
// that fell behind skips to the next key frame, which frames a job decoding towards its target may
// leave out, at which speeds sound plays, which sound is kept while muted and when the end is
// reached.
// Thread-safe: pure functions.
#pragma once

#include "MasterClock.h"

#include <optional>

namespace timing {

// Frames are timed to the millisecond in ASF; anything closer counts as the same instant.
inline constexpr double kSameInstantSeconds = 0.0005;
// A frame decoded more than this late (and at least a frame's time) is not converted at all
// while pictures are still being shown, so a player that fell behind saves the work and catches
// up.
inline constexpr double kLateSeconds = 0.02;
// A picture is shown at least this often, even when every frame comes late.
inline constexpr double kMaxPictureGapSeconds = 0.25;

// Whether something at at_s lies at or before position_s (the same instant included).
bool atOrBefore(double at_s, double position_s);

// Whether a packet's time stamp at at_s (seconds from the file's start) can be the file's own in a
// file of duration_s (0: not known, when any stamp can): a file's streams may run a little past
// the duration its header gives, while a flipped bit in a stamp's upper half lands it far away.
// Whatever lies within the slack can delay the end that much.
bool stampPlausible(double at_s, double duration_s);

// A seek shows the frame that covers its target: the last one starting at or before it, or the
// first one decoded when the target lies before every frame. next_packet_s is the start of the
// packet queued after this frame's, given only where the decoder gives its frames in the order of
// their packets: one past the target then proves this frame the last before it, so the seek's
// picture goes without waiting for the next frame's decoding.
enum class SeekStep {
    Remember,       // at or before the target: the best so far, keep decoding
    ShowRemembered, // past the target: show the one remembered, then this one in turn
    ShowThis,       // this is the seek's picture: past the target with nothing remembered, or
                    // the last frame at or before it
};
SeekStep seekStep(double frame_s, double target_s, bool have_remembered,
                  std::optional<double> next_packet_s = std::nullopt);

// While a job decodes towards its target (where a seek's picture lies, or where a stepping job
// starts storing), the decoder may leave out a frame at frame_s that no other frame references
// only when it cannot be a picture the job wants: it lies before the target, and a packet already
// sent in this job lies after it, at or before the target (latest_sent_s: the latest of those).
// Without one it may be the picture that covers the target (a gap before the target, a frame rate
// that varies). A key frame is never left out: every frame after it refers to it.
bool skippableBeforeTarget(double frame_s, bool key_frame, double target_s,
                           std::optional<double> latest_sent_s);

// A frame that falls due late_s ago (negative: still ahead) is dropped before conversion when it
// is later than a picture's time on the clock (picture_s, see pictureClock_s) and the latency
// allowance, unless no picture has been shown for kMaxPictureGapSeconds (since_shown_s).
bool dropBeforeConverting(double late_s, double picture_s, double since_shown_s);

// Above normal speed a player shows at most this many pictures per second of the clock: more
// could not be told apart, and every one costs a conversion.
inline constexpr double kMostPicturesPerSecond = 25.0;
// Whether the frame at position_s (lasting frame_duration_s, media seconds) is shown at `rate`
// (media seconds per clock second). Up to normal speed every frame is. Above it, media time is cut
// into slots of rate / kMostPicturesPerSecond seconds from 0 on, and the frame during which a slot
// begins is shown: players of the same footage show exactly the same pictures at one instant.
// A grid whose decoders cannot keep up shows fewer pictures a second at every speed
// (load_pictures_per_s, 0 for none; see LoadLadder): the slots are then rate / that long, the
// longer of the two, so that every cell skips the same instants.
bool keptAtSpeed(double position_s, double frame_duration_s, double rate,
                 double load_pictures_per_s = 0.0);
// How long one picture shown at `rate` stays on screen, in clock seconds.
double pictureClock_s(double frame_duration_s, double rate, double load_pictures_per_s = 0.0);

// A decoder this far behind the clock (seconds of the clock) above normal speed cannot decode
// every frame in time.
inline constexpr double kFallenBehindSeconds = 0.5;
// Whether a decoder whose next packet fell due late_s ago skips to the next key frame, decoding
// nothing before it: only above normal speed, once it has fallen kFallenBehindSeconds behind. The
// key frames lie at the same media times in every copy of the footage, so players that cannot
// keep up skip alike.
bool skipToKeyFrame(double late_s, double rate);

// The speeds at which sound plays, time-stretched to keep its pitch; at other speeds it is not
// decoded at all.
inline constexpr double kSlowestSoundRate = 0.25;
inline constexpr double kFastestSoundRate = 4.0;
bool soundPlaysAt(double rate);

// When the presenter shows the picture at the head of the queue.
struct HeadDue {
    enum class When {
        Now,   // due by `soon`, or a seek's picture
        Later, // at `at`
        Held,  // the timeline holds before it: until it runs or moves
    };
    When when = When::Now;
    MasterClock::TimePoint at{};
    bool operator==(const HeadDue&) const = default;
};
// due_at: when the timeline reaches the picture's position, none while it holds (at
// held_position_s); soon: the end of the presenter's pass.
HeadDue headDue(bool immediate, double position_s, std::optional<MasterClock::TimePoint> due_at,
                double held_position_s, MasterClock::TimePoint soon);

// The head is skipped, not shown, when the picture after it (same seek) is due as well: it came
// too late to be seen, and a player that fell behind catches up instead of drifting. A seek's
// picture is never skipped.
bool skipToCatchUp(bool head_immediate, bool next_same_seek, const HeadDue& next);

// Sound kept decodable ahead of the picture while muted: a decoder started afresh (WMA's among
// them) gives no sound for its first packet or two.
inline constexpr double kMutedSoundLeadInSeconds = 0.25;

// While muted, queued sound is dropped unread once the sound after it (next_start_s) starts at or
// before the lead-in before the picture on show (shown_s), so that sound switched on starts at
// the picture rather than where reading has got to; the packet that covers the lead-in stays,
// whatever its length (files do not always tell it). Sound without a time stamp cannot be placed
// and goes too.
bool mutedSoundPassed(std::optional<double> start_s, std::optional<double> next_start_s,
                      double shown_s);

// Decoded sound from position_s lasting duration_s that ends before a seek's target is not
// played.
bool soundBeforeTarget(double position_s, double duration_s, double target_s);

// The end of the media is reported once input has ended, the last picture has been shown (or
// there is no picture to show) and the timeline has reached the end of the last packet.
bool endReached(bool input_ended, bool last_picture_shown, double position_s, double end_s);

} // namespace timing
