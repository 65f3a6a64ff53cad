// The turn a stream's display matrix asks for to show its pictures upright, read the one way for
// the probe and the player alike. Thread-safe: a pure function.
#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

namespace ffmpeg {

// The clockwise turn, 0, 90, 180 or 270 degrees, that shows the stream's pictures upright, as its
// display matrix says. Only quarter turns are shown turned; a matrix that tilts the picture
// otherwise, or mirrors it, leaves it as it is stored.
int uprightTurnOf(const AVStream& stream);

} // namespace ffmpeg
