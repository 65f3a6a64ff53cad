// Writes a set of still channels in which a block moves in known stretches of time only: a
// textured still scene, and a bright block in the right half of the picture that rests, crosses
// during each stretch and rests again. Thread-safe: calls share no state.
#pragma once

#include <string>
#include <vector>

namespace fixture {

struct Motion {
    double start_s = 0.0;
    double end_s = 0.0;
};

struct MovingBlockSpec {
    int width = 176;
    int height = 144;
    int fps = 10;
    double duration_s = 60.0;
    int keyframe_interval_frames = 20;
};

// Writes one channel into path; an empty string on success, otherwise what went wrong.
std::string writeMovingBlock(const std::string& path, const std::vector<Motion>& motions,
                             const MovingBlockSpec& spec = {});

} // namespace fixture
