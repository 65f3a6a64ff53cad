// Small pictures of one channel for previews, from a reader of its own (its own demuxer and
// decoder, never the playing engine's): the key frame at or before a time at once, the exact
// picture shown at a time when asked, which goes on decoding forward from where it stands when
// the time is just ahead; both kept in a small bounded cache around the last times asked.
// Not thread-safe: one thread at a time (a preview thread of the window's).
#pragma once

#include "FfmpegPtr.h"
#include "PictureSource.h"
#include "PreviewCache.h"
#include "Rescaler.h"

#include <string>

class PreviewReader {
public:
    struct Options {
        // The pictures fit this box, keeping the recording's shape.
        int max_width_px = 160;
        int max_height_px = 120;
        std::size_t cache_pictures = 64;
        std::size_t cache_bytes = std::size_t(8) << 20;
    };
    using Picture = PreviewCache::Picture;

    explicit PreviewReader(Options options);

    // Opens the channel's file; an empty string on success, otherwise why not.
    std::string open(const std::string& path);
    // The key frame at or before channel time t_s (the first picture before the first key
    // frame); null when the file has no picture there.
    Picture keyFrame(double t_s);
    // The picture shown at channel time t_s: the one whose span holds it (the first before the
    // first, the last after the last); null when none can be decoded.
    Picture exact(double t_s);
    const PreviewCache& cache() const { return cache_; }

private:
    // Decodes the next picture into held_; false at the end.
    bool decodeNext();
    Picture convert(const AVFrame& frame, double time_s, double end_s);
    // Holds the picture decoded last, its span's end unknown until the next one is decoded.
    struct Held {
        ffmpeg::FramePtr frame;
        double time_s = 0.0;
        bool valid = false;
    };

    const Options options_;
    PictureSource source_;
    Rescaler rescaler_;
    PreviewCache cache_;
    Held held_;
    double step_s_ = 0.0; // between the last two pictures decoded one after the other
    bool opened_ = false;
};
