// A file's pictures decoded at the lowest cost that still serves: its own demuxer and decoder
// (never the playing engine's), the other streams skipped, the loop filter off, at a reduced
// resolution where the codec has one, pictures that no other depends on skipped when asked, and
// key frames only when asked. Not thread-safe: one thread at a time.
#pragma once

#include "FfmpegPtr.h"
#include "MediaInput.h"

#include <atomic>
#include <string>

class PictureSource {
public:
    struct Options {
        // Decode at the smallest of the codec's reduced resolutions at least this wide; 0: the
        // recording's own size.
        int min_width_px = 0;
        // Pictures that no other picture is decoded from (B frames) are skipped.
        bool skip_unreferenced = false;
        // Keep the loop filter: pictures looked at one by one rather than compared.
        bool loop_filter = false;
    };

    // Opens the file's best video stream; cancel, when given, cuts every blocking call short. An
    // empty string on success, otherwise why not.
    std::string open(const std::string& path, const std::atomic<bool>* cancel,
                     const Options& options);
    // The length its header gives; 0 when it gives none.
    double duration_s() const;
    // One picture's time at the stream's frame rate; 0 when it gives none.
    double frameDuration_s() const;

    // Only key frames from here on (or every picture again).
    void setKeyFramesOnly(bool only);
    // Goes to the key frame at or before t_s; false when the file cannot seek there.
    bool seek(double t_s);
    // The next picture and its time; null at the end, on cancel or when the file cannot be read on.
    // The picture is valid until the next call.
    const AVFrame* next(double& time_s);

private:
    double secondsOf(std::int64_t ts) const;

    MediaInput input_;
    MediaInput::Stream stream_;
    ffmpeg::PacketPtr packet_;
    ffmpeg::FramePtr frame_;
    double start_s_ = 0.0;
    bool key_frames_only_ = false;
    bool draining_ = false;
    bool awaiting_key_ = false;
    double last_time_s_ = -1.0;
};
