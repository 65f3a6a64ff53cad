// The frames of a channel, as pure functions so each can be checked at its boundaries: which frame
// shows an instant and where a step of some frames lands. Thread-safe: pure functions.
#pragma once

#include <optional>
#include <vector>

namespace stepping {

// A picture of a channel: where it starts, channel seconds, and its number, its place in
// presentation order counted from 0 at the first picture shown.
struct Frame {
    double start_s = 0.0;
    long number = 0;
};
// What a channel's pictures' own stamps say of a step: whether they are known there (otherwise
// steps go by the frame rate), and where it lands: none past the first or last picture.
struct StampedStep {
    bool known = false;
    std::optional<Frame> landing;
};

// The frame of a channel of frame_rate_hz (none given: 25) whose first picture starts at
// first_s that shows position_s, counted from 0 at that first picture: the last one starting at
// or before it (the first before it).
long frameAt(double position_s, double frame_rate_hz, double first_s);
// Where a step of `frames` from position_s lands, following the frames of a channel of
// frame_rate_hz from its first picture at first_s that lasts duration_s: the start of that
// frame; none past its first or last frame.
std::optional<double> stepTarget(double position_s, int frames, double frame_rate_hz,
                                 double first_s, double duration_s);
// Among pictures starting at starts_s (ascending, channel seconds): the one a step of `frames`
// lands on from the picture that shows position_s (the last one starting at or before it, the
// first one before them all), numbered by its place there; none past the first or last.
std::optional<Frame> stepAmong(const std::vector<double>& starts_s, double position_s, int frames);
// Where a step of `frames` from position_s lands, and the number of the picture there: by the
// pictures' own stamps where they are known (stamped), otherwise by the frame rate as above; none
// past the first or last picture.
std::optional<Frame> stepFrom(const StampedStep& stamped, double position_s, int frames,
                              double frame_rate_hz, double first_s, double duration_s);

} // namespace stepping
