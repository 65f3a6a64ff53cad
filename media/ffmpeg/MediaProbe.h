// Measures a media file from its headers and first packets, without decoding: its duration, and
// of the video stream a player plays, the frame size, the frame rate its time stamps hold, where
// its first picture is shown and how it is turned; a file whose header has no duration (a
// recording cut short) is measured by the last packets it holds. Bounded in bytes and in time, so a
// damaged or hostile file fails quickly. Thread-safe: every call works on its own demuxer and
// shares no state.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

class MediaProbe {
public:
    struct Limits {
        // Wall-clock budget of one call; the demuxer is interrupted when it is spent.
        std::chrono::milliseconds deadline_ms{3000};
        // How much of the file the demuxer may read to identify it and its streams, and at most
        // of its end to find where its data ends.
        std::int64_t probe_size_bytes = 5'000'000;
        std::int64_t analyze_duration_us = 5'000'000;
        // Anything beyond these is not a recording we can show.
        int max_side_px = 16384;
        double max_duration_s = 7.0 * 24 * 3600;
    };

    struct Result {
        bool ok = false;
        std::string error; // why the file could not be measured, when !ok
        double duration_s = 0.0;
        // The header did not give the duration (FFmpeg could only guess it from the bit rate):
        // it is where the file's last packet ends.
        bool duration_from_data = false;
        int width_px = 0;
        int height_px = 0;
        // As the time stamps of its first pictures hold it, the usual spacing where it varies;
        // 0 when the file gives none.
        double frame_rate_hz = 0.0;
        // Where the first picture shown lies, seconds from the file's start: later than 0 where
        // the sound starts first; pictures an edit list hides, and those before the first key
        // frame, which no decoder can show, do not count. Frames are counted from it.
        double first_picture_s = 0.0;
        // The clockwise turn, 0, 90, 180 or 270 degrees, that shows the picture upright, as its
        // display matrix says.
        int rotation_deg = 0;
    };

    MediaProbe() = default;
    explicit MediaProbe(const Limits& limits) : limits_(limits) {}

    Result Probe(const std::string& path) const;

private:
    Limits limits_;
};
