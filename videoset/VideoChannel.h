// One channel of a video set: a video file and what measuring it gave. A plain value, copied
// freely.
#pragma once

#include <cstdint>
#include <string>

struct VideoChannel {
    std::string FileName;        // the recording opened where it is, or its copy in the temp folder
    double Duration = 0.0;       // seconds
    std::int32_t Width = 0;      // pixels, as shown upright
    std::int32_t Height = 0;     // pixels, as shown upright
    double FrameRate_hz = 0.0;   // pictures a second; 0 when the file gives none
    double FirstPicture_s = 0.0; // where its first picture lies, seconds from the file's start
    // Where it comes from, for people: the recording as opened, or its entry's name in the archive
    // (FileName is then the extracted copy, gone once the set is closed).
    std::string Source{};
    int Rotation_deg = 0; // the clockwise turn, 0, 90, 180 or 270, that shows it upright
    // For people, and what is remembered of it goes by: its file's name without the extension,
    // or, where another channel of the set has that name, with it and then with its folder.
    // Unique within its set.
    std::string Name{};
};
