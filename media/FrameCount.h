// The frames of a channel, as pure functions so each can be checked at its boundaries: which frame
// shows an instant and where a step of some frames lands. Thread-safe: pure functions.
#pragma once

#include <optional>

namespace stepping {

// The frame of a channel of frame_rate_hz (none given: 25) whose first picture starts at
// first_s that shows position_s, counted from 0 at that first picture: the last one starting at
// or before it (the first before it).
long frameAt(double position_s, double frame_rate_hz, double first_s);
// Where a step of `frames` from position_s lands, following the frames of a channel of
// frame_rate_hz from its first picture at first_s that lasts duration_s: the start of that
// frame; none past its first or last frame.
std::optional<double> stepTarget(double position_s, int frames, double frame_rate_hz,
                                 double first_s, double duration_s);

} // namespace stepping
