// Recordings for the export's tests in today's containers: the numbered pictures of a WmvFixture
// recording encoded again as H.264 (MPEG-4 Part 2 where libx264 is missing) into MP4, MKV or
// MPEG-TS, with key frames and B-frames where asked; and every picture a player gets from a file
// read back with its time and number. Thread-safe: calls share no state.
#pragma once

#include <string>
#include <vector>

namespace fixture {

struct FootageSpec {
    std::string muxer = "mp4"; // FFmpeg's muxer: mp4, matroska, mpegts
    int width = 320;
    int height = 240;
    int fps = 25;
    double duration_s = 4.0;
    int keyframe_interval_frames = 25;
    int b_frames = 0;
};

// Writes the file; an empty string on success, otherwise what went wrong.
std::string writeFootage(const std::string& path, const FootageSpec& spec);

struct Picture {
    double time_s = 0.0; // seconds from the file's start, as the viewer counts them
    int index = -1;      // the number drawn into it; -1 when it cannot be read
    int corner_luma = 0; // the mean brightness of its bottom left 4 x 4 pixels
};

// Every picture decoded from path in the order it is shown; with ignore_edit_list, also those an
// MP4 edit list hides. error, when given, says why reading stopped early.
std::vector<Picture> readPictures(const std::string& path, bool ignore_edit_list = false,
                                  std::string* error = nullptr);

} // namespace fixture
