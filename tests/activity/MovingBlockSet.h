// Writes a set of still channels in which a block moves in known stretches of time only: a
// textured still scene, and a bright block in the right half of the picture that rests, crosses
// during each stretch and rests again. Thread-safe: calls share no state.
#pragma once

#include "WmvFixture.h"

#include <string>
#include <vector>

namespace fixture {

struct Motion {
    double start_s = 0.0;
    double end_s = 0.0;
};

// The tests' channels: small, short, at a low rate, a key frame every two seconds, no sound.
WmvSpec movingBlockSpec();

// Writes one channel of spec's size, rate and length (its paint and sound are the scene's) into
// path; an empty string on success, otherwise what went wrong.
std::string writeMovingBlock(const std::string& path, const std::vector<Motion>& motions,
                             WmvSpec spec = movingBlockSpec());

} // namespace fixture
