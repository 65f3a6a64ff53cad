// The container a channel's native copy is written in: the family of the recording's own, with
// its file name extension, and whether it can hide a lead-in before the first picture shown.
// Thread-safe: pure functions.
#pragma once

#include <string>

struct ContainerFamily {
    std::string muxer;     // FFmpeg's muxer: asf, mp4, mov, matroska, webm, mpegts, avi, …
    std::string extension; // with its dot: ".wmv", ".mp4", …
    // An edit list can start the presentation at a later picture than the first one stored.
    bool hides_lead_in = false;

    // The family for a recording FFmpeg read with the demuxer named demuxer (its short name, such
    // as "mov,mp4,m4a,3gp,3g2,mj2"), from a file called file_name; empty muxer when there is none.
    static ContainerFamily Of(const std::string& demuxer, const std::string& file_name);
};
