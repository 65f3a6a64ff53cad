// Decides which files of a list, or of a folder, become the channels of one set and in which
// order, before any is measured: recorders write one file per camera, and such files are used
// where they are, never copied or written. A folder gives its video files in name order (numbers
// by value, so cam2 comes before cam10); its sub-folders are not entered, as a card's folder
// holds other days' recordings and thumbnails there, and its hidden files (a copy's "._clip.mp4"
// resource forks) are left out. Thread-safe: keeps no state.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class LoosePlan {
public:
    struct Step {
        std::string path;
        std::string name; // for the log: the entry's name in a folder, the path in a list
        std::uint64_t size_bytes = 0;
        bool video = false;      // the name is a channel format's
        std::string skip_reason; // why a video file is left out; empty when it is measured
    };

    // The folder's entries, in name order; error says why the folder cannot be listed.
    static std::vector<Step> FromFolder(const std::string& folder, std::string& error);
    // The paths, in the order given; a path named twice is taken once.
    static std::vector<Step> FromList(const std::vector<std::string>& paths);

    // True when a comes before b: runs of digits by their value, letters without case, and the
    // bytes themselves where that finds no difference.
    static bool NameBefore(const std::string& a, const std::string& b);
};
