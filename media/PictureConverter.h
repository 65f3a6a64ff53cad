// Converts decoded frames into RGB32 pictures scaled to fit a display size, writing into a small
// pool of reused buffers. Not thread-safe: one instance per video thread; the pictures it hands
// out may be used and dropped on any thread.
#pragma once

#include "FfmpegPtr.h"
#include "VideoPicture.h"

#include <QSize>
#include <atomic>
#include <memory>
#include <vector>

class PictureConverter {
public:
    // Largest size inside display_size with the frame's shape (its pixels' aspect included); the
    // frame's own size in pixels when display_size is empty.
    static QSize fittedSize(const AVFrame& frame, QSize display_size);

    // Null when the frame cannot be converted or every buffer is still held.
    VideoPicturePtr convert(const AVFrame& frame, double position_s, QSize display_size);

private:
    struct Buffer {
        QSize size;
        int bytes_per_line = 0;
        std::unique_ptr<uchar[]> pixels;
        // Set by the converting thread when it hands the buffer out; cleared (release) by
        // whichever thread drops the last holder of the picture using it.
        std::atomic<bool> lent{false};
    };
    // Deletes a picture and gives its buffer back to the pool.
    struct PictureReturner {
        std::shared_ptr<Buffer> buffer;
        void operator()(const VideoPicture* picture) const;
    };
    Buffer* freeBuffer(QSize size);

    struct ScalerKey {
        int width = 0;
        int height = 0;
        int format = -1;
        QSize size;
        bool operator==(const ScalerKey&) const = default;
    };
    ffmpeg::ScalerPtr scaler_;
    ScalerKey scaler_key_; // what scaler_ was made for
    std::vector<std::shared_ptr<Buffer>> pool_;
};
