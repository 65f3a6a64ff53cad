// Writes small WMV test files (WMV2 video, optional WMA2 audio, ASF container) with FFmpeg's
// encoders, or files whose pictures a decoder gives out of order (MPEG-4 part 2 with B-frames, in
// Matroska); every frame shows its own index as a 4 x 4 grid of black and white blocks, and the
// sound is a tone, steady or beating, or sound given.
// Thread-safe: calls share no state.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fixture {

struct WmvSpec {
    int width = 352;
    int height = 288;
    int fps = 25;
    double duration_s = 2.0;
    int keyframe_interval_frames = 25;
    bool audio = true;
    int audio_rate_hz = 44100;
    int audio_channels = 2;
    double tone_hz = 440.0; // the sound is a quiet sine tone of this pitch
    // When non-zero, the tone sounds only in the first half of every beat of this many seconds of
    // media time, so that where it starts and stops in a recording tells which moment is heard.
    double tone_beat_s = 0.0;
    // When not empty, the sound instead of the tone: mono samples at audio_rate_hz, on every
    // channel, silence after they end.
    std::vector<float> sound;
    int quantizer = 4; // fixed quality; lower is better, 2..31
    // The index drawn into the first frame: a file cut from longer footage this many frames in.
    int first_index = 0;
    // The first picture comes this many frames after the sound starts, as in recordings whose
    // sound the recorder started first.
    int picture_delay_frames = 0;
    // Two B-frames between reference pictures (MPEG-4 part 2 in Matroska instead of WMV2 in
    // ASF): packets come in decoding order, and the decoder gives each picture only after the
    // reference picture that follows it.
    bool b_frames = false;
    // When set, paints each frame's luma plane instead of its index (the colour stays grey):
    // a scene of one's own.
    std::function<void(int index, std::uint8_t* luma, int stride_bytes, int width, int height)>
        paint;
};

// Writes the file; returns an empty string on success, otherwise what went wrong.
std::string writeWmv(const std::string& path, const WmvSpec& spec);

// Reads back the index that writeWmv drew into a frame. `pixels` points at the top-left pixel,
// `bytes_per_pixel` steps between pixels of a row (1 for a luma plane, 4 for RGB32); only the
// first byte of each pixel is read. Returns -1 when no block is clearly black or white.
int frameIndexAt(const std::uint8_t* pixels, int stride_bytes, int bytes_per_pixel, int width,
                 int height);

// Largest index the 16-bit pattern can show.
constexpr int kMaxFrameIndex = 0xFFFF;

} // namespace fixture
