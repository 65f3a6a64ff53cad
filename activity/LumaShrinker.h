// Makes the measure's small luma picture of a decoded picture: straight from its luma plane when
// it has an 8-bit one (every camera codec's), through swscale otherwise. Not thread-safe: one
// thread at a time.
#pragma once

#include "MotionMeasure.h"
#include "Rescaler.h"

extern "C" {
#include <libavutil/frame.h>
}

class LumaShrinker {
public:
    // False when the picture cannot be converted.
    bool shrink(const AVFrame& frame, MotionMeasure::Picture& picture);

private:
    Rescaler rescaler_;
};
