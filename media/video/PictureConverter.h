// Converts decoded frames of any depth and chroma sampling into RGB32 pictures, by the colour
// matrix and range each frame says, scaled to fit a display size and turned upright as the
// stream's display matrix asks, writing into a small pool of reused buffers. Not thread-safe:
// one instance per video thread; the pictures it hands out may be used and dropped on any thread.
#pragma once

#include "FfmpegPtr.h"
#include "PageMemory.h"
#include "VideoPicture.h"
#include "Yuv420Shrinker.h"

#include <QSize>
#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class PictureConverter {
public:
    // Enough buffers for pictures_queued pictures waiting to be shown besides those on screen;
    // every picture is turned clockwise by turn_deg (0, 90, 180 or 270).
    explicit PictureConverter(std::size_t pictures_queued, int turn_deg = 0);

    // Largest size inside display_size with the shape of the frame turned by turn_deg (its
    // pixels' aspect included), at an even height where that is more than one row; the turned
    // frame's own size in pixels when display_size is empty.
    static QSize fittedSize(const AVFrame& frame, QSize display_size, int turn_deg = 0);

    // Null when every buffer is still held, or when the frame cannot be converted: then, when
    // failure is given, it says why.
    VideoPicturePtr convert(const AVFrame& frame, double position_s, QSize display_size,
                            std::string* failure = nullptr);
    // Gives the memory of the buffers back; those still lent go once their pictures do. Whether
    // there were any.
    bool releaseBuffers() {
        const bool held = !pool_.empty();
        pool_.clear();
        unturned_.reset();
        return held;
    }
    // Memory of the buffers made and not released, lent or not.
    std::size_t bufferBytes() const;

private:
    struct Buffer {
        Buffer(QSize size, int bytes_per_line, std::size_t bytes)
            : size(size), bytes_per_line(bytes_per_line), pixels(bytes) {}
        const QSize size;
        const int bytes_per_line;
        // Pictures come and go by the hundred for stepping: on pages of their own they go back
        // to the system as they are dropped.
        const PageMemory pixels;
        // Set by the converting thread when it hands the buffer out; cleared (release) by
        // whichever thread drops the last holder of the picture using it.
        std::atomic<bool> lent{false};
    };
    // Deletes a picture and gives its buffer back to the pool.
    struct PictureReturner {
        std::shared_ptr<Buffer> buffer;
        void operator()(const VideoPicture* picture) const;
    };
    static std::shared_ptr<Buffer> makeBuffer(QSize size);
    Buffer* freeBuffer(QSize size);
    // Writes `from` turned clockwise by turn_ into `to`, whose size is `from`'s turned.
    void turnInto(const Buffer& from, Buffer& to) const;

    // How a frame's samples stand for colours: swscale's matrix (its SWS_CS_ numbers) and
    // whether they use the full range rather than the limited one (16-235 at 8 bits).
    struct Colour {
        int matrix = 0;
        bool full_range = false;
        bool operator==(const Colour&) const = default;
    };
    static Colour colourOf(const AVFrame& frame);
    static void setColour(SwsContext& scaler, Colour colour);

    struct ScalerKey {
        int width = 0;
        int height = 0;
        int format = -1;
        QSize size;
        bool two_steps = false;
        bool own_shrink = false;
        Colour colour;
        bool operator==(const ScalerKey&) const = default;
    };
    // Scalers are costly to set up: made again only when the shape of the work changes (this
    // FFmpeg's sws_getCachedContext rebuilds its context on every call).
    // An empty string when it scaled, otherwise why not.
    std::string scale(const AVFrame& frame, QSize size, Buffer& buffer);
    // The first of two steps, 4:2:0 to 4:2:0 at the picture's size: the shrinker where it
    // suits, otherwise (enlarging, or a build without its vector code) swscale.
    Yuv420Shrinker shrinker_;
    ffmpeg::ScalerPtr resizer_;
    ffmpeg::FramePtr resized_; // the first step's output, reused
    ffmpeg::ScalerPtr scaler_; // to RGB32
    ScalerKey scaler_key_;     // what the scalers were made for
    const std::size_t pool_size_;
    const int turn_deg_;
    std::vector<std::shared_ptr<Buffer>> pool_;
    std::shared_ptr<Buffer> unturned_; // a turned picture before its turn, reused
};
