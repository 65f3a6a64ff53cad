/*
 * Asks FFmpeg for a planar 4:2:0 frame, then calls the caller's function once for each sample,
 * plane by plane and row by row.
 */
#include "Yuv420TestFrame.h"

ffmpeg::FramePtr yuv420TestFrame(
    int width, int height,
    const std::function<std::uint8_t(int plane, int x, int y, int plane_width, int plane_height)>&
        value) {
    auto frame = ffmpeg::makeFrame();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    // The buffer is sized from the format, width and height set above. Rows may be padded, so
    // samples are addressed by linesize.
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        return nullptr;
    for (int plane = 0; plane < 3; ++plane) {
        const int plane_width = plane == 0 ? width : (width + 1) / 2;
        const int plane_height = plane == 0 ? height : (height + 1) / 2;
        for (int y = 0; y < plane_height; ++y)
            for (int x = 0; x < plane_width; ++x)
                frame->data[plane][y * frame->linesize[plane] + x] =
                    value(plane, x, y, plane_width, plane_height);
    }
    return frame;
}
