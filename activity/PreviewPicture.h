// A small picture of one moment of a channel, for previews: its pixels in the layout of
// QImage::Format_RGB32 and the channel time it shows. A plain value; thread-safe once made.
#pragma once

#include <cstdint>
#include <vector>

struct PreviewPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels; // 0xffRRGGBB, row after row from the top
    double time_s = 0.0;               // the channel time the picture is shown at
    // Where the next picture starts: the picture is the channel's for time_s <= t < end_s. Equal
    // to time_s when not known (a key frame shown before the pictures after it were read).
    double end_s = 0.0;
    bool key_frame = false;
    // For a key frame, where the next key frame starts: it is the key frame at or before every
    // time up to there. Equal to time_s when not known.
    double next_key_s = 0.0;
};
