// Writes small recordings as today's cameras and recorders do (H.264 with B-frames in MP4, HEVC in
// Matroska, H.264 in MPEG-TS far from time 0, MPEG-4 or MJPEG in AVI, ...) with FFmpeg's own
// muxers and encoders; every picture shows its own index as WmvFixture draws it, so that what a
// reader shows can be told by looking. Thread-safe: calls share no state.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace fixture {

struct RecordingSpec {
    std::string format = "mp4";      // FFmpeg's muxer: mp4, mov, matroska, webm, mpegts, avi
    std::string encoder = "libx264"; // FFmpeg's encoder: libx264, libx265, mpeg4, mjpeg, ...
    std::string pixel_format{};      // empty: what the encoder takes first (8-bit planar only,
                                     // deeper ones for a grey card)
    int width = 320;
    int height = 240;
    int fps = 25;
    int frames = 25;
    int b_frames = 0; // at most this many between references, where the encoder makes them
    // Exactly b_frames between references: x264 and x265 choose no fewer where the picture barely
    // changes.
    bool fixed_b_frames = false;
    // A faint pattern drifts across the index a pixel a picture: every picture is then predicted
    // from the ones it refers to, where the index's flat blocks are coded on their own, so that a
    // reference decoded wrong or not at all shows.
    bool drifting_pattern = false;
    int keyframe_interval_frames = 25;
    // Presentation time stamps in 1/ticks_hz s: by default picture i at i / fps. Where pts_of is
    // given, it gives picture i's (rising), for a frame rate that varies.
    int ticks_hz = 0; // 0: fps
    std::function<std::int64_t(int index)> pts_of{};
    // The first picture's time stamp, in seconds: where a recorder's clock stood (a broadcast
    // recording at 31,814 s), or, in MP4, an empty edit before the first picture.
    double start_s = 0.0;
    // Pictures before the start that an edit list hides (MP4 and MOV): decoded, never shown.
    int hidden_frames = 0;
    // The pictures start this much later than the sound: in MP4, an empty edit before them.
    double picture_delay_s = 0.0;
    // The clockwise turn that shows the picture upright, as a display matrix; the index is drawn
    // upright as shown.
    int rotation_deg = 0;
    bool audio = false;                // a sound track alongside, silent but for the click below
    std::string audio_encoder = "aac"; // FFmpeg's encoder: aac, libopus, libmp3lame, ac3, pcm_s16le
    // The sound starts this much later than the pictures (the file's first sound stamp is later).
    double sound_delay_s = 0.0;
    // When 0 or more: the sound clicks (a short loud burst) where this picture starts, as the
    // file's stamps put both; otherwise it is silent throughout.
    int click_frame = -1;
    // When 0 to 255: every picture is a flat grey card of this level (as RGB) instead of its
    // index, in the pixel format's depth (10 and 12 bits too) and range.
    int grey = -1;
    bool full_range = false; // the samples use the full range, and the stream says so
};

// The click: kClickSeconds of a tone at kClickLevel of full scale.
constexpr double kClickSeconds = 0.005;
constexpr double kClickLevel = 0.8;

// True when FFmpeg has an encoder of this name.
bool hasEncoder(const std::string& name);

// Writes the file; returns an empty string on success, otherwise what went wrong.
std::string writeRecording(const std::string& path, const RecordingSpec& spec);

} // namespace fixture
