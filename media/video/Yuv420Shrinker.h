// Shrinks planar 4:2:0 frames to a smaller 4:2:0 frame by bilinear interpolation, with vector
// code: the costly first half of turning a decoded frame into a small cell's picture.
// Not thread-safe: one instance per converting thread.
#pragma once

#include <QSize>
#include <cstdint>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

class Yuv420Shrinker {
public:
    // True when this build has the vector code, the frame is planar 8-bit 4:2:0 (either
    // range) of at least 4 x 4
    // pixels and size is no larger than the frame either way; otherwise swscale does the work.
    static bool suits(const AVFrame& frame, QSize size);

    // Writes size into out's planes (4:2:0, chroma at half the size rounded up). Each row is
    // written up to its width rounded up to 16 samples, which out's line sizes must hold.
    void shrink(const AVFrame& frame, QSize size, AVFrame& out);

private:
    // Where each output sample lies between two neighbouring source samples.
    struct Axis {
        std::vector<int> first;          // the left (upper) one
        std::vector<std::int16_t> pairs; // its weight and the next one's, per output sample
    };
    static Axis axis(int source_length, int output_length, int total, int padded_length);
    void prepare(const AVFrame& frame, QSize size);
    void shrinkPlane(const std::uint8_t* plane, int line_size, int width, const Axis& across,
                     const Axis& down, int out_height, std::uint8_t* out, int out_line_size);

    struct Shape {
        int width = 0;
        int height = 0;
        QSize size;
        bool operator==(const Shape&) const = default;
    };
    Shape shape_;
    Axis luma_across_, luma_down_, chroma_across_, chroma_down_;
    std::vector<std::int16_t> row_; // one source row after the vertical step
};
