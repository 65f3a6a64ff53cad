// What the video set needs from a measuring component: the duration and frame size of one file,
// or why it cannot be read. Implementations say whether they are thread-safe.
#pragma once

#include "MediaProbe.h"

#include <string>

class VideoEdit {
public:
    virtual ~VideoEdit() = default;
    virtual MediaProbe::Result MeasureFile(const std::string& path) = 0;
};
