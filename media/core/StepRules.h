// The engine's decisions behind stepping through frames, as pure functions so each can be checked
// at its boundaries: which picture covers an instant, and which decoding a step needs next to keep
// the pictures around the stepping position at hand (the frames themselves are counted by
// FrameCount). Thread-safe: pure functions.
#pragma once

#include "PlaybackControls.h"

#include <cstddef>
#include <optional>

namespace stepping {

// What the store holds around a position: the run of pictures without a gap that covers it.
struct Coverage {
    bool covered = false;
    double window_start_s = 0.0; // where the run's first picture starts
    double window_end_s = 0.0;   // where its last one ends (infinity: at the end of the media)
    std::size_t before = 0;      // pictures of the run before the one that covers the position
    std::size_t after = 0;       // and after it
    std::size_t capacity = 0;    // pictures the store's budget holds
};

// Whether a picture from start_s that lasts until end_s (none: not known yet) shows position_s:
// it starts at or before it (the same instant included) and ends after it.
bool covers(double start_s, std::optional<double> end_s, double position_s);

// The decoding a step to position_s needs next, none when the job under way (current, if it is
// a stepping one, that has decoded as far as current_reached_s) serves: one that has got past
// the position (or, before its first picture, reads from after it), or stored all it is to,
// brings no picture there any more. A picture missing
// there is decoded from the key frame before it (and no further back), storing from half the
// store's worth before it on; a run with less than a quarter of the store's worth left before
// the position is extended backwards by half the store's worth, one with less than that left
// after it forwards (that job goes on as long as steps come, paced by the store).
std::optional<PlaybackControls::Job> nextJob(const Coverage& coverage, double position_s,
                                             double frame_duration_s,
                                             std::optional<PlaybackControls::Job> current,
                                             std::optional<double> current_reached_s);

} // namespace stepping
